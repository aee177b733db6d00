import { describe, expect, it } from 'vitest';
import { createEditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { createNewProject, type ProjectDocument } from '../model/document.ts';
import { PROJECT_REPLACED_MESSAGE } from '../actions/projectSwitchGuard.ts';
import { draftImportMessage, importJianyingDraft, type DraftImportServices } from './jianyingImport.ts';
import { DRAFT_ENCRYPTED } from './model/draftReader.ts';

const S = 1_000_000;
const FOLDER = '/home/me/剪映/旅行';
const DRAFT_PATH = `${FOLDER}/draft_content.json`;
const range = (start: number, duration: number) => ({ start: start * S, duration: duration * S });

const DRAFT = JSON.stringify({
  canvas_config: { width: 3840, height: 2160 },
  tracks: [
    { type: 'video', segments: [{ material_id: 'v', target_timerange: range(0, 2), source_timerange: range(0, 4) }] },
    { type: 'audio', segments: [{ material_id: 'gone', target_timerange: range(0, 2) }] },
    { type: 'text', segments: [{ material_id: 't', target_timerange: range(1, 1), clip: { transform: { x: 0.5, y: -0.5 } } }] },
    { type: 'sticker', segments: [{}, {}, {}] },
  ],
  materials: {
    videos: [{ id: 'v', path: '##_draftpath_placeholder_ABC_##/a.mp4' }],
    audios: [{ id: 'gone', path: '/elsewhere/gone.wav', name: '配樂' }],
    texts: [{ id: 't', content: '你好' }],
  },
});

interface Fake {
  readonly services: DraftImportServices;
  readonly requests: string[];
  readonly imported: (readonly string[])[];
}

/** Services over a fake file system; the media import answers the project with one asset a file. */
function fake(files: Readonly<Record<string, string>>, chosen: string | null = DRAFT_PATH, onImport?: () => void): Fake {
  const requests: string[] = [];
  const imported: (readonly string[])[] = [];
  const services: DraftImportServices = {
    chooseDraft: async () => chosen,
    async readFile(path, probe) {
      requests.push(`${probe ? 'probe' : 'read'} ${path}`);
      const body = files[path];
      return body === undefined ? new Response('Not Found', { status: 404 }) : new Response(probe ? body.slice(0, 1) : body, { status: probe ? 206 : 200 });
    },
    async importMediaPaths({ project, paths, copyFiles }) {
      expect(copyFiles).toBe(false);
      imported.push(paths);
      onImport?.();
      const assets = paths.map((path, index) => ({
        id: `asset_${index}`,
        type: 'video',
        name: path.slice(path.lastIndexOf('/') + 1),
        path,
        sourcePath: path,
        fps: 30,
        durationFrames: 150,
      }));
      return { ...project, assets: [...project.assets, ...assets] };
    },
    now: () => new Date(1_700_000_000_000),
  };
  return { services, requests, imported };
}

function session(project: ProjectDocument = { ...createNewProject(new Date(0)), fps: 30 }) {
  return createEditorSession(project, { now: () => 1_700_000_000_000 });
}

const status = (editor: ReturnType<typeof session>) => [editor.state.statusTone, editor.state.statusMessage];

describe('importing a JianYing draft', () => {
  it('imports the existing media by reference, adds the clips as one undo step and says what stayed behind', async () => {
    const editor = session();
    const before = editor.state.document;
    const files = fake({ [DRAFT_PATH]: DRAFT, [`${FOLDER}/a.mp4`]: 'video' });
    await importJianyingDraft(editor, files.services);

    expect(files.requests).toEqual([`read ${DRAFT_PATH}`, `probe ${FOLDER}/a.mp4`, 'probe /elsewhere/gone.wav']);
    expect(files.imported).toEqual([[`${FOLDER}/a.mp4`]]);
    const clips = editor.state.document.clips;
    expect(clips.map((clip) => [clip.trackId, clip.timelineStartFrame, clip.speed, clip.text])).toEqual([
      ['v1', 0, 2, undefined],
      ['v2', 30, undefined, '你好'],
    ]);
    expect(clips[1]?.textStyle).toMatchObject({ xPercent: 75, yPercent: 75 });
    expect(status(editor)).toEqual(['error', '已匯入剪映專案：1 個影片／圖片、0 段聲音、1 個文字。\n找不到檔案、沒有匯入：配樂；貼紙 3 個不能帶過來。']);

    editor.timeline.handleUndo();
    const undone = editor.state.document;
    expect([undone.clips, undone.tracks, undone.assets]).toEqual([before.clips, before.tracks, before.assets]);
  });

  it('says success when every file was there', async () => {
    const editor = session();
    const draft = JSON.parse(DRAFT) as { tracks: unknown[] };
    draft.tracks.splice(1, 1);
    await importJianyingDraft(editor, fake({ [DRAFT_PATH]: JSON.stringify(draft), [`${FOLDER}/a.mp4`]: 'video' }).services);
    expect(status(editor)).toEqual(['success', '已匯入剪映專案：1 個影片／圖片、0 段聲音、1 個文字。\n貼紙 3 個不能帶過來。']);
  });

  it.each([
    ['an encrypted draft', { [DRAFT_PATH]: 'Zm9vYmFy' }, DRAFT_ENCRYPTED],
    ['a file the endpoint cannot read', {}, '讀不到這個檔案。'],
    ['a draft without segments', { [DRAFT_PATH]: '{"tracks": [{"type": "video", "segments": []}], "materials": {}}' }, '這個剪映專案裡沒有可以匯入的片段。'],
  ])('refuses %s and leaves the project as it was', async (_name, files, message) => {
    const editor = session();
    const before = editor.state.document;
    await importJianyingDraft(editor, fake(files).services);
    expect(status(editor)).toEqual(['error', message]);
    expect(editor.state.document).toBe(before);
    expect(editor.state.history.past).toEqual([]);
  });

  it('does nothing when the chooser is cancelled', async () => {
    const editor = session();
    const files = fake({}, null);
    await importJianyingDraft(editor, files.services);
    expect(files.requests).toEqual([]);
    expect(status(editor)).toEqual(['idle', '']);
  });

  it('does not write into a project opened while the media were imported', async () => {
    const editor = session();
    const other = { ...createNewProject(new Date(5)), name: '另一個' };
    const files = fake({ [DRAFT_PATH]: DRAFT, [`${FOLDER}/a.mp4`]: 'video' }, DRAFT_PATH, () => editor.document.dispatch({ type: 'replace', document: other }));
    await importJianyingDraft(editor, files.services);
    expect(status(editor)).toEqual(['error', PROJECT_REPLACED_MESSAGE]);
    expect(editor.state.document.clips).toEqual([]);
    expect(editor.state.document.name).toBe('另一個');
  });

  it('lists five missing names, then how many in all', () => {
    const counts = { visualCount: 0, audioCount: 0, textCount: 0, warnings: ['有 1 個片段的速度超出 0.25～4 倍，已調到範圍邊緣。'] };
    expect(draftImportMessage({ ...counts, missing: ['a', 'b', 'c', 'd', 'e', 'f'] }, { skipped: {}, warnings: [] })).toBe(
      '已匯入剪映專案：0 個影片／圖片、0 段聲音、0 個文字。\n找不到檔案、沒有匯入：a、b、c、d、e…等 6 個；有 1 個片段的速度超出 0.25～4 倍，已調到範圍邊緣。',
    );
  });
});
