// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { newTrack } from '../../../../../project/ui/model/tracks.ts';
import { projectStyleLibraryItems } from '../../../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { styleLibraryPrefs } from '../../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { createEditorSession } from '../../../editor/editorSession.ts';
import { setStyleHoverPreview, styleHoverPreview } from '../../../styleLibrary/styleHoverPreviewStore.ts';
import { applyQuickBarStyle, previewQuickBarStyle } from './quickBarStyles.ts';

const title = (text: string, trackId = 'v2'): Clip => ({
  id: 't',
  assetId: 'asset_t',
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: text,
  text,
  source: 'user',
  textStyle: normalizeTextStyle({ fontSize: 60, color: '#ffffff' }),
});

function session(clip: Clip, locked = false) {
  const tracks = ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), ...(locked && id === clip.trackId ? { locked: true } : {}) }));
  const editor = createEditorSession({ ...createNewProject(new Date(0)), fps: 30, tracks, clips: [clip] }, { now: () => 1_700_000_000_000 });
  editor.timeline.context.setSelection(clip.id, [clip.id]);
  return editor;
}

const neonBlue = projectStyleLibraryItems(createNewProject(new Date(0)), []).find((item) => item.name === 'POP·霓虹藍')!;
const neonColor = 'preset' in neonBlue ? normalizeTextStyle(neonBlue.preset.style).color : '';

afterEach(() => {
  setStyleHoverPreview(null);
  localStorage.clear();
});

describe('quick bar styles on the editor', () => {
  it('puts a built-in style on the clip as one undo step and lists it as recently used', () => {
    const editor = session(title('泡芙餓了麼'));
    const before = editor.state.document.clips;
    expect(applyQuickBarStyle(editor, before[0], neonBlue)).toMatchObject({ kind: 'applied' });
    expect(editor.state.document.clips[0].textStyle?.color).toBe(neonColor);
    expect(editor.state.document.clips[0].textStyle?.fontSize).toBe(60);
    expect(styleLibraryPrefs.snapshot().recentIds[0]).toBe(neonBlue.id);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips).toEqual(before);
  });

  it('styles only the highlighted characters, counted by character even past an emoji', () => {
    const editor = session(title('😀泡芙'));
    applyQuickBarStyle(editor, editor.state.document.clips[0], neonBlue, { start: 1, end: 2 });
    const clip = editor.state.document.clips[0];
    expect(clip.textStyle?.color).toBe('#ffffff');
    expect(clip.textRuns).toMatchObject([{ startOffset: 2, endOffset: 3, style: { color: neonColor } }]);
  });

  it('refuses a clip on a locked track and records nothing', () => {
    const editor = session(title('泡芙', 'v2'), true);
    const before = editor.state.document;
    const pink = projectStyleLibraryItems(createNewProject(new Date(0)), []).find((item) => item.name === 'POP·霓虹粉')!;
    expect(applyQuickBarStyle(editor, before.clips[0], pink)).toMatchObject({ kind: 'refused' });
    expect(editor.state.document).toBe(before);
    expect(styleLibraryPrefs.snapshot().recentIds).not.toContain(pink.id);
  });

  it('shows a hovered style on the clip through the monitor’s preview, and ends it', () => {
    const clip = title('😀泡芙');
    previewQuickBarStyle(clip, neonBlue, { start: 1, end: 3 });
    expect(styleHoverPreview()).toEqual({
      preview: { item: neonBlue, targetIds: ['t'], mode: { kind: 'partial', attributes: expect.any(Array) } },
      textRange: { clipId: 't', startOffset: 2, endOffset: 4 },
    });
    previewQuickBarStyle(clip, undefined);
    expect(styleHoverPreview()).toBeNull();
  });
});
