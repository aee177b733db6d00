import { describe, expect, it, vi } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { makeClip } from '../timeline/ops/fixtures.ts';
import { createEditorSession } from './editorSession.ts';
import { importSrtFileObject, importSrtFromDialog, importSrtText } from './srtImport.ts';

const SRT = '1\n00:00:01,000 --> 00:00:02,000\n出發\n\n2\n00:00:02,000 --> 00:00:03,500\n到了\n';

function session(clips = [makeClip('a', 'v1', 0, 0, 20)], trackIds = ['v1', 'a1']) {
  return createEditorSession({ ...createNewProject(new Date(0)), fps: 30, tracks: trackIds.map(newTrack), clips }, { now: () => 1_700_000_000_000 });
}

describe('SRT import', () => {
  it.each([
    ['V1 is free where the cues are', [makeClip('a', 'v1', 0, 0, 20)], ['v1', 'a1'], 'v1'],
    ['V1 is taken there, V2 is free', [makeClip('a', 'v1', 0, 0, 90)], ['v2', 'v1', 'a1'], 'v2'],
    ['no visual track is free: a new one', [makeClip('a', 'v1', 0, 0, 90)], ['v1', 'a1'], 'v2'],
  ])('places the captions on the first free visual track: %s', (_name, clips, tracks, want) => {
    const editor = session(clips, tracks);
    expect(importSrtText(editor, SRT, 'trip.srt', '/m/trip.srt')).toEqual({ ok: true, message: `已導入 2 段字幕到 ${want.toUpperCase()}。` });
    const captions = editor.state.document.clips.filter((clip) => typeof clip.text === 'string');
    expect(captions.map((clip) => [clip.id, clip.trackId, clip.timelineStartFrame, clip.sourceOutFrame, clip.text])).toEqual([
      ['srt_1700000000000_1_30', want, 30, 30, '出發'],
      ['srt_1700000000000_2_60', want, 60, 45, '到了'],
    ]);
    // 64 px on a 1080-line canvas, scaled to the project's 2160 lines.
    expect(captions[0]!.textStyle).toMatchObject({ fontSize: 128, yPercent: 82, widthPercent: 82, align: 'center', color: '#ffffff' });
    expect(editor.state.document.assets.at(-1)).toMatchObject({ id: 'asset_srt_1700000000000', type: 'subtitle', name: 'trip.srt', durationFrames: 105 });
    expect(editor.state.selectedClipIds).toEqual(['srt_1700000000000_1_30']);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.some((clip) => typeof clip.text === 'string')).toBe(false);
  });

  it('refuses a file without cues and changes nothing', () => {
    const editor = session();
    const before = editor.state.document;
    expect(importSrtText(editor, 'not subtitles', 'x.srt')).toEqual({ ok: false, message: '這個 SRT 沒有可用字幕段落。' });
    expect(editor.state.document).toBe(before);
  });

  it("puts the user's default caption style on the imported captions and names it", () => {
    const three = `${SRT}\n3\n00:00:04,000 --> 00:00:05,000\n回家\n`;
    const editor = session();
    expect(importSrtText(editor, three, 'trip.srt', '/m/trip.srt', 'builtin:korvel4k_style_subtitle_stroke')).toEqual({
      ok: true,
      message: '已導入 3 段字幕到 V1，並套用預設字幕樣式「字幕·白字黑邊」。',
    });
    const captions = editor.state.document.clips.filter((clip) => typeof clip.text === 'string');
    expect(captions.map((clip) => clip.textStyle?.strokes.length)).toEqual([1, 1, 1]);
    // The captions keep where the import placed them.
    expect(captions[0]!.textStyle).toMatchObject({ yPercent: 82, widthPercent: 82 });
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.some((clip) => typeof clip.text === 'string')).toBe(false);
    expect(importSrtText(session(), SRT, 'trip.srt', '/m/trip.srt', 'mine:gone').message).toBe('已導入 2 段字幕到 V1。');
  });

  it('from the dialog: a cancelled dialog says nothing, a failure says why', async () => {
    const editor = session();
    await importSrtFromDialog(editor, async () => null);
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['idle', '']);
    await importSrtFromDialog(
      editor,
      vi.fn(async () => Promise.reject('導入 SRT 需要桌面版。')),
    );
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['error', '導入 SRT 需要桌面版。']);
  });

  it('reads a file the page’s own chooser hands over', async () => {
    const editor = session();
    await importSrtFileObject(editor, { name: 'trip.srt', text: async () => SRT });
    expect(editor.state.statusMessage).toBe('已導入 2 段字幕到 V1。');
    await importSrtFileObject(editor, { name: 'bad.srt', text: () => Promise.reject(new Error('')) });
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['error', 'SRT 導入失敗。']);
  });
});
