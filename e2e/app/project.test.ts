import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// The project and media commands as the page reaches them in the real editor: through the page
// scheme, the command bridge and the handlers the editor registers at start-up.

const app = editorTest('korvel-project-');

/** What the page script below returns: the documents and paths the commands answered, and the refusals. */
interface ProjectRoundTrip {
  saved: { projectFilePath: string };
  imported: { assets: { id: string; durationFrames: number }[] };
  reread: { assets: { id: string }[] };
  recent: string[];
  refusals: string[];
}

it('saves a project, imports a clip into it, reads it back and lists it as recent', async () => {
  const clip = join(app.box.root, '海邊 clip.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=1', '-pix_fmt', 'yuv420p', '-y', clip]);
  expect(made.status).toBe(0);
  const projectPath = join(app.box.root, 'projects', '旅行.kvcut');

  const session = await app.launch();
  const result = await inPage<ProjectRoundTrip>(
    session,
    `
    const bridge = window.__KORVEL_INTERNALS__;
    const [clip, projectPath] = args;
    const project = { id: 'p1', name: 'untitled', fps: 30, assets: [], clips: [], tracks: [] };
    const saved = await bridge.invoke('save_project_file_path', { path: projectPath, project });
    const imported = await bridge.invoke('import_media_paths', { project: saved, paths: [clip], copyFiles: false });
    const reread = await bridge.invoke('load_project_file_path', { path: projectPath });
    const recent = await bridge.invoke('record_recent_project_file', { path: projectPath });
    const refusals = [];
    for (const call of [
      () => bridge.invoke('load_project_file_path', { path: projectPath.replace('旅行', 'gone') }),
      () => bridge.invoke('create_video_proxy', { assetId: 'a', sourcePath: clip, projectRootPath: 'relative/root', projectFps: 30 }),
      () => bridge.invoke('run_effect_plugin_frame', new Uint8Array(0), { headers: {
        'x-plugin-id': 'p', 'x-width': '16384', 'x-height': '16384', 'x-frames': '5', 'x-frame-index': '0', 'x-params': '' } }),
    ]) {
      try { await call(); refusals.push('resolved'); } catch (error) { refusals.push(String(error)); }
    }
    return { saved, imported, reread, recent, refusals };`,
    [clip, projectPath],
  );

  expect(result.saved.projectFilePath).toBe(projectPath);
  expect(result.imported.assets).toHaveLength(1);
  const asset = result.imported.assets[0];
  expect(asset).toMatchObject({ type: 'video', sourcePath: clip });
  expect(asset.durationFrames).toBe(30);
  // A document with a project file is saved after the import: reading the file gives the asset.
  expect(result.reread.assets.map((a) => a.id)).toEqual([asset.id]);
  expect(result.recent[0]).toBe(projectPath);
  expect(existsSync(projectPath)).toBe(true);
  expect(result.refusals[0]).toBe('failed to read project file: No such file or directory');
  expect(result.refusals[1]).toBe('專案根目錄必須是絕對路徑。');
  expect(result.refusals[2]).toBe('畫面尺寸或張數不合理');
});
