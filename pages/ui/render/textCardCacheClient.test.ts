import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { factoryTracks, newTrack } from '../../../project/ui/model/tracks.ts';
import type { TextCardProject } from '../textCards/index.ts';
import { TextCardCacheClient, cardStates, readCacheReply, showsTempNotice, type CacheInputs } from './textCardCacheClient.ts';

const clip = (id: string, start: number, text = '標題'): Clip =>
  ({ id, assetId: 'text_1', trackId: 'v2', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 30, label: id, text, source: 'user' }) as Clip;

const project = (clips: readonly Clip[], extra: object = {}): TextCardProject => ({
  fps: 30,
  styleGuide: { aspectRatio: '16:9' },
  tracks: [...factoryTracks(), newTrack('v2')],
  assets: [],
  clips,
  ...extra,
});

describe('text-card cache client', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function client() {
    const sent: Record<string, unknown>[] = [];
    let answer: unknown = { items: [], location: 'temp', renderFolder: '/c' };
    const transport = {
      sync: vi.fn(async (body: unknown) => {
        sent.push(body as Record<string, unknown>);
        return answer;
      }),
      status: vi.fn(async () => answer),
    };
    const changes = vi.fn();
    const made = new TextCardCacheClient(transport, changes);
    return { made, sent, transport, changes, answerWith: (value: unknown) => (answer = value) };
  }

  const inputs = (doc: TextCardProject, extra: Partial<CacheInputs> = {}): CacheInputs => ({ project: doc, playheadFrame: 0, enabled: true, paused: false, ...extra });

  it('syncs once a second after a change, sends identical syncs once and retries after a failure', async () => {
    const { made, sent, answerWith } = client();
    const doc = project([clip('a', 0), clip('b', 100)]);
    made.update(inputs(doc));
    await vi.advanceTimersByTimeAsync(999);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1);
    expect((sent[0].items as { clipId: string }[]).map((item) => item.clipId)).toEqual(['a', 'b']);
    expect(sent[0]).toMatchObject({ enabled: true, prune: false, project: doc });
    // Moving the playhead alone does not sync; an equal project does not either.
    made.update(inputs(doc, { playheadFrame: 200 }));
    made.update(inputs({ ...doc }));
    await vi.advanceTimersByTimeAsync(2000);
    expect(sent).toHaveLength(1);
    // A failed request is sent again on the next change.
    answerWith(undefined);
    const changed = project([clip('a', 0, '新')]);
    made.update(inputs(changed));
    await vi.advanceTimersByTimeAsync(1000);
    made.update(inputs({ ...changed }));
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(3);
    made.stop();
  });

  it('sends one sync with no items when disabled, polls while cards render, and prunes after a save', async () => {
    const { made, sent, transport, answerWith } = client();
    made.update(inputs(project([clip('a', 0)]), { enabled: false }));
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent[0]).toMatchObject({ enabled: false, items: [] });
    expect(sent[0]).not.toHaveProperty('project');
    const doc = project([clip('a', 0)]);
    answerWith({ items: [{ key: 'k', status: 'rendering', progress: 10 }], location: 'temp' });
    made.update(inputs(doc));
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(1500);
    expect(transport.status).toHaveBeenCalledTimes(1);
    answerWith({ items: [{ key: 'k', status: 'ready', path: '/c/k.mov' }], location: 'temp' });
    await vi.advanceTimersByTimeAsync(1500);
    await vi.advanceTimersByTimeAsync(5000);
    expect(transport.status).toHaveBeenCalledTimes(2);
    made.syncAfterSave();
    await vi.advanceTimersByTimeAsync(300);
    expect(sent.at(-1)).toMatchObject({ prune: true });
    made.stop();
  });

  it('prunes after a save even when the saved document takes over right after it, with its newest items', async () => {
    const { made, sent, answerWith } = client();
    answerWith({ items: [{ key: 'k', status: 'ready', path: '/c/k.mov' }], location: 'project' });
    made.update(inputs(project([clip('a', 0), clip('b', 40)])));
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(1);
    made.syncAfterSave();
    made.update(inputs(project([clip('a', 0)])));
    await vi.advanceTimersByTimeAsync(300);
    expect(sent).toHaveLength(2);
    expect(sent[1]).toMatchObject({ prune: true, items: [{ clipId: 'a' }] });
    await vi.advanceTimersByTimeAsync(2000);
    expect(sent).toHaveLength(2);
    made.stop();
  });

  it('waits while paused', async () => {
    const { made, sent } = client();
    made.update(inputs(project([clip('a', 0)]), { paused: true }));
    await vi.advanceTimersByTimeAsync(3000);
    expect(sent).toHaveLength(0);
    made.stop();
  });
});

describe('card states and the notice', () => {
  it('uses a ready card only with a path', () => {
    const items = [
      { clipId: 'a', key: 'k1', width: 2, height: 2, fullWidth: 2, fullHeight: 2, frames: 1 },
      { clipId: 'b', key: 'k2', width: 2, height: 2, fullWidth: 2, fullHeight: 2, frames: 1 },
    ];
    const reply = readCacheReply({
      items: [
        { key: 'k1', status: 'ready' },
        { key: 'k2', status: 'ready', path: '/r/k2.mov', exportReady: true },
      ],
    });
    const states = cardStates(items, reply, (path) => `file://${path}`);
    expect(states.get('a')).toEqual({ key: 'k1', status: 'ready', progress: 0, exportReady: false });
    expect(states.get('b')).toMatchObject({ src: 'file:///r/k2.mov', path: '/r/k2.mov', exportReady: true });
  });

  it('shows the temporary-area notice only with media in the project', () => {
    const temp = { items: [], location: 'temp' };
    expect(showsTempNotice(true, temp, { assets: [] })).toBe(false);
    expect(showsTempNotice(true, temp, { assets: [{ type: 'video' }] })).toBe(true);
    expect(showsTempNotice(false, temp, { assets: [{ type: 'video' }] })).toBe(false);
    expect(showsTempNotice(true, { items: [], location: 'project' }, { assets: [{ type: 'video' }] })).toBe(false);
  });
});
