import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { cardPlace, syncItems, textCardCacheEndpoints } from './text-card-cache.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const folders: string[] = [];
afterEach(() => {
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

function scratch(): string {
  const folder = mkdtempSync(join(tmpdir(), 'text-cards-'));
  folders.push(folder);
  return folder;
}

/** An engine whose glyphhost session and movie maker only record what they are asked. */
function fakeEngine() {
  const drawn: string[] = [];
  const projects: unknown[] = [];
  const engine = {
    findRenderTools: () => ({ glyphhost: '/bin/glyphhost', ffmpeg: 'ffmpeg' }),
    GlyphhostSession: {
      start: async () => ({ alive: true, project: async (project: unknown) => void projects.push(project), close: () => undefined }),
    },
    renderCardMovie: async (_session: unknown, request: { clipId: string; moviePath: string; frames: number; onFrame?: (done: number, total: number) => void }) => {
      drawn.push(request.clipId);
      request.onFrame?.(request.frames, request.frames);
      writeFileSync(request.moviePath, 'movie');
      return request.moviePath;
    },
  };
  return { engine, drawn, projects };
}

const item = (clipId: string, key: string) => ({ clipId, key, width: 1920, height: 1080, fullWidth: 1920, fullHeight: 1080, frames: 30 });
const project = { fps: 30, clips: [] };

function cache(env: Record<string, string>) {
  const fake = fakeEngine();
  const endpoints = textCardCacheEndpoints({ HttpError, loadEngine: async () => fake.engine, env });
  const sync = endpoints.find((endpoint) => endpoint.path === '/text-card-cache/sync')!;
  const status = endpoints.find((endpoint) => endpoint.path === '/text-card-cache/status')!;
  return {
    endpoints,
    fake,
    sync: (body: unknown) => sync.handle({ body }) as { items: { key: string; status: string; path?: string }[]; location: string; renderFolder: string },
    status: () => status.handle({}),
  };
}

describe('text-card cache', () => {
  it('keeps cards of a saved project beside it and of an unsaved one in the temporary area', () => {
    expect(cardPlace('/films/旅行.kvcut')).toEqual({ location: 'project', renderFolder: '/films/旅行_Render' });
    expect(cardPlace(undefined, { XDG_CACHE_HOME: '/c' })).toEqual({ location: 'temp', renderFolder: '/c/柯維迅裁/text-cards' });
    expect(cardPlace('relative.kvcut', { XDG_CACHE_HOME: '/c' }).location).toBe('temp');
  });

  it('takes only items it can name files by and draw', () => {
    const items = syncItems([
      item('a', 'tc16-abc-def'),
      item('b', '../../etc/passwd'),
      { ...item('c', 'tc16-1-2'), width: 0 },
      { ...item('d', 'tc16-3-4'), frames: 1.5 },
      item('e', 'tc16-abc-def'),
      'junk',
    ]);
    expect(items.map((entry) => entry.clipId)).toEqual(['a']);
  });

  it('renders the cards in the order sent, once, and answers them ready for export', async () => {
    const root = scratch();
    const { endpoints, fake, sync } = cache({ XDG_CACHE_HOME: root });
    const first = sync({ enabled: true, prune: false, items: [item('far', 'tc16-b-2'), item('near', 'tc16-a-1')], project });
    expect(first.location).toBe('temp');
    expect(first.items.map((entry) => entry.status)).toEqual(['queued', 'queued']);
    await endpoints.idle();
    expect(fake.drawn).toEqual(['far', 'near']);
    const again = sync({ enabled: true, prune: false, items: [item('near', 'tc16-a-1')], project });
    expect(again.items).toEqual([{ key: 'tc16-a-1', status: 'ready', progress: 100, path: join(root, '柯維迅裁', 'text-cards', 'tc16-a-1.mov'), exportReady: true }]);
    await endpoints.idle();
    expect(fake.drawn).toEqual(['far', 'near']);
    expect(endpoints.readyPath('tc16-a-1')).toBe(join(root, '柯維迅裁', 'text-cards', 'tc16-a-1.mov'));
    expect(endpoints.readyPath('tc16-zz-1')).toBeUndefined();
  });

  it('finds the cards of a saved project again by their files and prunes only its own unused movies', async () => {
    const root = scratch();
    const folder = join(root, '片_Render');
    mkdirSync(folder);
    writeFileSync(join(folder, 'tc16-a-1.mov'), 'old');
    writeFileSync(join(folder, 'tc16-gone-1.mov'), 'unused');
    writeFileSync(join(folder, 'notes.txt'), 'the user\u2019s');
    const { endpoints, fake, sync } = cache({ XDG_CACHE_HOME: root });
    const reply = sync({ enabled: true, prune: true, projectFilePath: join(root, '片.kvcut'), items: [item('t', 'tc16-a-1')], project });
    await endpoints.idle();
    expect(reply.location).toBe('project');
    expect(reply.items[0].status).toBe('ready');
    expect(fake.drawn).toEqual([]);
    expect(readdirSync(folder).sort()).toEqual(['notes.txt', 'tc16-a-1.mov']);
  });

  it('renders nothing while disabled and answers an empty list', async () => {
    const root = scratch();
    const { endpoints, fake, sync } = cache({ XDG_CACHE_HOME: root });
    expect(sync({ enabled: false, prune: false, items: [item('t', 'tc16-a-1')], project }).items).toEqual([]);
    await endpoints.idle();
    expect(fake.drawn).toEqual([]);
    expect(existsSync(join(root, '柯維迅裁', 'text-cards', 'tc16-a-1.mov'))).toBe(false);
  });
});
