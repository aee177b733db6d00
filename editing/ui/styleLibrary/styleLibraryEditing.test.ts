import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { CaptionTemplate } from '../../../pages/ui/styleLibrary/captionTemplates.ts';
import { buildStyleLibraryItems, type StyleLibraryItem } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { normalizeTextPack } from '../../../pages/ui/textPacks/textPack.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { handleApplyCaptionTemplate, handleApplyStyleLibraryItem, styleHoverPreviewProject } from './styleLibraryEditing.ts';

const title = (id: string, trackId = 'v2', text = '原本的字'): Clip => ({
  id,
  assetId: `asset_${id}`,
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: text,
  text,
  source: 'user',
  textStyle: normalizeTextStyle({ fontSize: 60, color: '#ffffff' }),
});

function session(clips: readonly Clip[], lockedTrack?: string) {
  const tracks = ['v2', 'v3', 'v1', 'a1'].map((id) => ({ ...newTrack(id), ...(id === lockedTrack ? { locked: true } : {}) }));
  const editor = createEditorSession({ ...createNewProject(new Date(0)), fps: 30, tracks, clips }, { now: () => 1_700_000_000_000 });
  editor.timeline.context.setSelection(
    clips[0]?.id ?? '',
    clips.map((clip) => clip.id),
  );
  return editor;
}

const [green]: StyleLibraryItem[] = buildStyleLibraryItems({
  captionTemplates: [],
  stylePresets: [
    {
      presetId: 'text_style_green',
      presetName: '綠字',
      style: normalizeTextStyle({ fontSize: 60, color: '#00ff00' }),
      preview: { sampleText: '太扯了吧！', thumbnailSvg: 'data:x', summary: [] },
    },
  ],
  packs: [],
});

describe('applying a style library entry in the editor', () => {
  it('commits the change of every target as one undo step and says what it did', () => {
    const editor = session([title('a'), title('b')]);
    const before = editor.state.document.clips;
    const outcome = handleApplyStyleLibraryItem(editor, green, ['a', 'b', 'gone'], { kind: 'partial', attributes: ['color', 'strokes'], replaceText: true });
    expect(outcome).toEqual({ kind: 'applied', message: '已把「綠字」的 2 項屬性套用到 2 段文字，文字換成「太扯了吧！」；可用 Ctrl+Z 復原。' });
    expect(editor.state.statusMessage).toBe(outcome.kind === 'applied' ? outcome.message : '');
    expect(editor.state.document.clips.map((clip) => [clip.text, clip.textStyle?.color])).toEqual([
      ['太扯了吧！', '#00ff00'],
      ['太扯了吧！', '#00ff00'],
    ]);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips).toEqual(before);
  });

  it.each<[string, readonly Clip[], readonly string[], string | undefined, string]>([
    ['no target in the project', [title('a')], ['gone'], undefined, '請先在時間軸選一段文字或字幕。'],
    ['a target on a locked track', [title('a'), title('b', 'v3')], ['a', 'b'], 'v3', '鎖定軌道不能修改：V3。'],
  ])('refuses %s and changes nothing', (_name, clips, targets, locked, message) => {
    const editor = session(clips, locked);
    const before = editor.state.document;
    expect(handleApplyStyleLibraryItem(editor, green, targets, { kind: 'whole' })).toEqual({ kind: 'refused', message });
    expect(editor.state.statusTone).toBe('error');
    expect(editor.state.document).toBe(before);
  });

  it('says so when the text already looks like the entry', () => {
    const editor = session([title('a')]);
    handleApplyStyleLibraryItem(editor, green, ['a'], { kind: 'partial', attributes: ['color'] });
    expect(handleApplyStyleLibraryItem(editor, green, ['a'], { kind: 'partial', attributes: ['color'] })).toEqual({
      kind: 'unchanged',
      message: '目前文字已經是「綠字」。',
    });
  });

  it('hands a pack to the pack preview instead of applying it', () => {
    const pack = normalizeTextPack({ schemaVersion: 1, id: 'p', name: 'P', payload: { style: {} } });
    const [item] = buildStyleLibraryItems({ captionTemplates: [], stylePresets: [], packs: [pack] });
    const editor = session([title('a')]);
    expect(handleApplyStyleLibraryItem(editor, item, ['a', 'gone'], { kind: 'whole' })).toEqual({ kind: 'pack', pack, targetIds: ['a'] });
    expect(editor.state.document.clips).toEqual([title('a')]);
  });

  it('previews a hovered entry without touching the project or its history', () => {
    const editor = session([title('a')]);
    const document = editor.state.document;
    const shown = styleHoverPreviewProject(document, { item: green, targetIds: ['a'], mode: { kind: 'whole' } });
    expect(shown.clips[0].textStyle?.color).toBe('#00ff00');
    expect(editor.state.document).toBe(document);
    expect(editor.state.history.past).toHaveLength(0);
    expect(styleHoverPreviewProject(document, null)).toBe(document);
    expect(styleHoverPreviewProject(document, { item: green, targetIds: ['gone'], mode: { kind: 'whole' } })).toBe(document);
  });

  it('puts a caption template on a caption group and names how many captions', () => {
    const template: CaptionTemplate = {
      id: 't',
      name: '熱門',
      category: 'trending',
      designCanvas: { width: 3840, height: 2160 },
      sampleText: '字幕',
      style: normalizeTextStyle({ color: '#ffee00' }),
      enterAnimation: {},
      exitAnimation: {},
      summary: [],
    };
    const editor = session([title('a'), title('b')]);
    expect(handleApplyCaptionTemplate(editor, ['a', 'b'], template)).toBe(true);
    expect(editor.state.statusMessage).toBe('已把「熱門」套用到同組 2 段字幕。');
    expect(handleApplyCaptionTemplate(editor, ['a'], template)).toBe(true);
    expect(editor.state.statusMessage).toBe('已把「熱門」套用到目前字幕。');
  });
});
