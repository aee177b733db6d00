import { describe, expect, it, vi } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { makeClip } from '../ops/fixtures.ts';
import { clipMenuGroups } from './model/clipMenu.ts';
import { screenshotFileName, takeClipScreenshot } from './clipScreenshot.ts';

const cam = { id: 'cam', type: 'video' as const, name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300 };

function session() {
  const clip = makeClip('c1', 'v1', 0, 0, 90, { assetId: 'cam', label: '海邊: 日落?' });
  return createEditorSession({ ...createNewProject(new Date(0)), fps: 30, tracks: ['v1', 'a1'].map(newTrack), assets: [cam], clips: [clip] }, { now: () => 1 });
}

describe('clip menu screenshots', () => {
  it.each([
    ['海邊: 日落?', 45, 30, '海邊_ 日落__1_50秒.png'],
    ['', 0, 30, '截圖_0_00秒.png'],
    ['a'.repeat(80), 100, 0, `${'a'.repeat(60)}_100_00秒.png`],
  ])('name the file after the clip and the time: %s', (label, frame, fps, want) => {
    expect(screenshotFileName(label, frame, fps)).toBe(want);
  });

  it('are offered for the program always and for the media of a video or picture', () => {
    const editor = session();
    const project = editor.state.document;
    const groups = clipMenuGroups({
      project,
      clip: project.clips[0]!,
      pointerFrame: 12,
      playheadFrame: 0,
      linkAction: { type: 'link', clipIds: ['c1'], enabled: false },
      offers: { screenshot: true },
    });
    const shots = groups.flat().filter((entry) => entry.kind === 'item' && entry.actionId === 'clip_menu_screenshot');
    expect(shots.map((entry) => (entry.kind === 'item' ? [entry.title, entry.args] : []))).toEqual([
      ['截圖（含字卡和效果）', { clipId: 'c1', frame: 12, mode: 'program' }],
      ['截圖（只有原始素材）', { clipId: 'c1', frame: 12, mode: 'source' }],
    ]);
  });

  it('render the still where the user saves it and say where; a cancelled dialog does nothing; a failure says why', async () => {
    const editor = session();
    const save = vi.fn(async () => '/home/me/shot.png' as string | null);
    const render = vi.fn(async () => '/home/me/shot 2.png');
    await takeClipScreenshot(editor, { clipId: 'c1', frame: 45, mode: 'source' }, { save, render });
    expect(save).toHaveBeenCalledWith({ title: '截圖（只有原始素材）', defaultPath: '海邊_ 日落__1_50秒.png', filters: [{ name: 'PNG 圖片', extensions: ['png'] }] });
    expect(render).toHaveBeenCalledWith(editor.state.document, { frame: 45, mode: 'source', clipId: 'c1', outputPath: '/home/me/shot.png' });
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['success', '截圖存好了：/home/me/shot 2.png']);

    render.mockClear();
    editor.state.statusMessage = '';
    save.mockResolvedValueOnce(null);
    await takeClipScreenshot(editor, { clipId: 'c1', frame: 45, mode: 'program' }, { save, render });
    expect([render.mock.calls.length, editor.state.statusMessage]).toEqual([0, '']);

    render.mockRejectedValueOnce(new Error('本機 FFmpeg render service 沒有回應。'));
    await takeClipScreenshot(editor, { clipId: 'c1', frame: 45, mode: 'program' }, { save, render });
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['error', '截圖失敗：本機 FFmpeg render service 沒有回應。']);
  });
});
