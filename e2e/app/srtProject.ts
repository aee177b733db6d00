// What the subtitle app tests share: a first project holding one three-second clip on V1 with an SRT
// file of two cues beside its movie, and running an item of the command palette as a user does.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from 'vitest';
import type { EditorTest } from './editorTest';
import { waitInPage } from './editorTest';
import { clickShown, makeTestMovie } from './timelinePage';
import type { EditorSession } from './webdriver.mjs';

/** The two cues of the SRT file: 出發了 at 5–6.5 s, 到海邊 at 7–8 s. */
export const TWO_CUES_SRT = '1\n00:00:05,000 --> 00:00:06,500\n出發了\n\n2\n00:00:07,000 --> 00:00:08,000\n到海邊\n';

/**
 * Writes <home>/Projects/first.kvcut (one beach clip on V1 over `tracks`) and <home>/Videos/beach.srt.
 * The Projects folder starts empty, so a second attempt does not see the first one's files.
 */
export function writeSrtProject(
  home: string,
  id: string,
  tracks: readonly { readonly id: string; readonly type: 'video' | 'audio'; readonly name: string }[],
): { projectPath: string; srtPath: string } {
  const movie = makeTestMovie(home, 'beach', '160x90', 3);
  const folder = join(home, 'Projects');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const projectPath = join(folder, 'first.kvcut');
  const project = {
    id,
    name: 'first',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks,
    assets: [{ id: 'asset_beach', type: 'video', name: 'beach.mp4', path: movie, fps: 30, durationFrames: 90, width: 160, height: 90 }],
    clips: [{ id: 'clip_beach', assetId: 'asset_beach', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'beach' }],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  const srtPath = join(home, 'Videos', 'beach.srt');
  writeFileSync(srtPath, TWO_CUES_SRT);
  return { projectPath, srtPath };
}

/** Ctrl+K, the query typed into the palette (again when a busy page lost keys), and a click on the item. */
export async function runFromPalette(app: EditorTest, editor: EditorSession, move: (x: number, y: number) => void, query: string, item: string): Promise<void> {
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  let typed = '';
  for (let attempt = 0; attempt < 3 && typed !== query; attempt += 1) {
    app.xdotool('key', 'ctrl+a', 'BackSpace');
    app.xdotool('type', '--delay', '30', query);
    typed = await waitInPage<string>(editor, `const v = document.querySelector('.command-palette input').value; return v === args[0] ? v : '';`, [query], 5000);
  }
  expect(typed).toBe(query);
  await clickShown(app, editor, move, '.command-palette__item', item);
}
