import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest } from './editorTest';

// The user's own text styles in the real editor and its local service: a project opened first puts
// its presets on the service; a project made elsewhere, opened next, keeps its own presets, gains
// the first one's and autosaves them, and the service then holds both.

const app = editorTest('korvel-app-my-text-styles-');

const preset = (presetId: string, presetName: string) => ({
  presetId,
  presetName,
  presetType: 'textStyle',
  version: '1.0.0',
  style: { fontSize: 90, color: '#ffcc00' },
  preview: { sampleText: presetName },
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-01T00:00:00.000Z',
});

function writeProject(home: string, name: string, presets: readonly object[]): string {
  const folder = join(home, 'Projects', name);
  mkdirSync(folder, { recursive: true });
  const file = join(folder, `${name}.kvcut`);
  const project = {
    id: `project_${name}`,
    name,
    fps: 30,
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [],
    clips: [],
    markers: [],
    softwareSettings: { autosave: { enabled: true, intervalSeconds: 5 }, textPresets: { textStyles: presets, textMotions: [] } },
  };
  writeFileSync(file, JSON.stringify(project));
  return file;
}

function readJson(file: string): unknown {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return undefined;
  }
}

async function until<T>(read: () => T, done: (value: T) => boolean, ms: number): Promise<T> {
  const started = Date.now();
  let value = read();
  while (!done(value) && Date.now() - started < ms) {
    await new Promise((r) => setTimeout(r, 200));
    value = read();
  }
  return value;
}

const namesOf = (list: unknown) => (Array.isArray(list) ? list.map((entry) => (entry as { presetName?: unknown }).presetName) : []);
const userNames = (list: unknown) =>
  (Array.isArray(list) ? list.filter((entry) => !String(entry.presetId).startsWith('korvel4k_')) : []).map((entry) => entry.presetName);

it('shares the user presets of one project with the next project through the local service', { timeout: 120_000 }, async () => {
  const serviceFile = join(app.box.env.XDG_DATA_HOME!, '柯維迅裁', 'render-service', 'object-library', 'text-styles.json');
  const stored = () => namesOf((readJson(serviceFile) as { styles?: unknown } | undefined)?.styles);

  await app.launch([writeProject(app.box.home, 'harbour', [preset('text_style_harbour', '港口標題')])]);
  expect(await until(stored, (names) => names.length > 0, 20_000)).toEqual(['港口標題']);
  await app.close();

  const elsewhere = writeProject(app.box.home, 'night', [preset('text_style_night', '夜景字幕')]);
  await app.launch([elsewhere]);
  expect(await until(stored, (names) => names.length === 2, 20_000)).toEqual(['夜景字幕', '港口標題']);

  // The project kept its own preset beside the shared one, after the built-in ones, and autosaved.
  const autosave = join(app.box.home, 'Projects', 'night', 'autosaves', 'night.autosave.json');
  const saved = await until(
    () => readJson(autosave) as { softwareSettings?: { textPresets?: { textStyles?: unknown[] } } } | undefined,
    (project) => userNames(project?.softwareSettings?.textPresets?.textStyles).length === 2,
    30_000,
  );
  const styles = saved?.softwareSettings?.textPresets?.textStyles ?? [];
  expect(userNames(styles)).toEqual(['夜景字幕', '港口標題']);
  const firstUser = styles.findIndex((entry) => !String((entry as { presetId: string }).presetId).startsWith('korvel4k_'));
  expect(styles.slice(firstUser).every((entry) => !String((entry as { presetId: string }).presetId).startsWith('korvel4k_'))).toBe(true);
  expect(existsSync(elsewhere)).toBe(true);
});
