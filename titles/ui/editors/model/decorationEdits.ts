// What the decoration editors offer and do: the number controls of one hand-drawn decoration with the
// kinds each is shown for, a new decoration placed beside the text, and the voice-over looks that
// restyle a caption as off-screen speech, a crew aside or a narration.
import { newTextDecoration, normalizeTextDecorations, type DecorationKind, type TextDecoration } from '../../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { withRendererDefaults } from '../../../../pages/ui/clipState/rendererDefaults.ts';
import { layoutCaption } from '../../../../pages/ui/textLayout/index.ts';
import { keepDecorationInCanvas, type DecorationContext } from '../../../../pages/ui/textPaint/decorations.ts';

export type DecorationNumberKey = 'rotation' | 'fontSize' | 'width' | 'outlineWidth' | 'roughness' | 'bend' | 'arrowSize' | 'count' | 'spread' | 'drawSeconds';

export interface DecorationNumberControl {
  readonly key: DecorationNumberKey;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step?: number;
  /** Values above the maximum are kept (they are only raised to the minimum). */
  readonly allowOverflow: boolean;
  readonly shownFor: (kind: DecorationKind) => boolean;
}

const all = () => true;
const only =
  (...kinds: DecorationKind[]) =>
  (kind: DecorationKind) =>
    kinds.includes(kind);
const notSpeaker = (kind: DecorationKind) => kind !== 'speaker';

/** The number controls in the order the editor shows them. */
export const DECORATION_NUMBER_CONTROLS: readonly DecorationNumberControl[] = [
  { key: 'rotation', label: '裝飾旋轉角度', min: -180, max: 180, allowOverflow: true, shownFor: all },
  { key: 'fontSize', label: '標籤字級', min: 0, max: 180, allowOverflow: true, shownFor: only('speaker') },
  { key: 'width', label: '線條粗細', min: 0, max: 40, allowOverflow: true, shownFor: notSpeaker },
  { key: 'outlineWidth', label: '描邊粗細', min: 0, max: 20, allowOverflow: true, shownFor: all },
  { key: 'roughness', label: '手繪程度', min: 0, max: 3, step: 0.1, allowOverflow: true, shownFor: notSpeaker },
  { key: 'bend', label: '彎曲程度', min: -1000, max: 300, allowOverflow: true, shownFor: only('arrow', 'underline') },
  { key: 'arrowSize', label: '箭頭大小', min: 0, max: 120, allowOverflow: true, shownFor: only('arrow') },
  { key: 'count', label: '短線數量', min: 1, max: 12, allowOverflow: false, shownFor: only('reaction') },
  { key: 'spread', label: '展開角度', min: 0, max: 170, allowOverflow: false, shownFor: only('reaction') },
];

export const DRAW_SECONDS_CONTROL: DecorationNumberControl = {
  key: 'drawSeconds',
  label: '畫出秒數（0＝立即）',
  min: 0,
  max: 3,
  step: 0.05,
  allowOverflow: true,
  shownFor: all,
};

export const DECORATION_NOTE = '拖曳畫面控制點調整；黃色點移動整個裝飾，粉紅點旋轉（Shift 每 15°）。解除位置連結會保留目前位置。';
export const DECORATION_PICKER_HINT = '選一個裝飾，再拖曳畫面控制點。每個端點都能解除連結、固定在畫面。';

/**
 * Where a clip's decorations are drawn when the title is at rest: its style placed by the caption
 * layout as the renderer places it, its words and runs, and its own transform (no motion).
 */
export function decorationContextOf(clip: Clip, canvas: { readonly width: number; readonly height: number }): DecorationContext {
  const text = typeof clip.text === 'string' ? clip.text : '';
  const design = normalizeTextStyle(withRendererDefaults(clip.textStyle));
  const caption = layoutCaption({ canvasSize: canvas, style: design, text });
  const placed = { ...design, xPercent: caption.xPercent, yPercent: caption.yPercent, widthPercent: caption.widthPercent };
  const transform = clip.transform;
  return {
    canvas,
    style: placed as unknown as DecorationContext['style'],
    text,
    textRuns: clip.textRuns,
    transform: {
      xPercent: transform?.xPercent ?? 0,
      yPercent: transform?.yPercent ?? 0,
      scale: transform?.scale ?? 1,
      rotation: transform?.rotation ?? 0,
      opacity: transform?.opacity ?? 1,
    },
  };
}

/** The labels of the two point groups of a kind; a speaker tag has only its start. */
export function decorationPointLabels(kind: DecorationKind): { readonly start: string; readonly end?: string } {
  if (kind === 'circle') return { start: '左上範圍', end: '右下範圍' };
  if (kind === 'reaction') return { start: '起點', end: '長度控制點' };
  if (kind === 'speaker') return { start: '起點' };
  return { start: '起點', end: '終點' };
}

/** The decorations of a style with one replaced (matched by id), or dropped when `next` is undefined. */
export function replaceDecoration(style: TextStyle, id: string, next: TextDecoration | undefined): TextStyle {
  const list = style.decorations ?? [];
  const updated = next === undefined ? list.filter((entry) => entry.id !== id) : list.map((entry) => (entry.id === id ? next : entry));
  return normalizeTextStyle({ ...style, decorations: updated });
}

/** A new decoration of a kind, sized for the canvas height and placed beside the text, appended to the style. */
export function addDecoration(style: TextStyle, kind: DecorationKind, context: DecorationContext): { readonly style: TextStyle; readonly sectionId: string } {
  const scale = context.canvas.height / 1080;
  const placed = keepDecorationInCanvas(newTextDecoration(kind, scale), context);
  const next = normalizeTextStyle({ ...style, decorations: [...(style.decorations ?? []), placed] });
  return { style: next, sectionId: `decoration:${placed.id}` };
}

export type VoiceOverKind = 'offscreen' | 'aside' | 'narration';

export interface VoiceOverLook {
  readonly kind: VoiceOverKind;
  readonly title: string;
  readonly hint: string;
  readonly speaker: string;
  readonly color: string;
  readonly box: boolean;
}

export const VOICE_OVER_TITLE = '畫外音情境';
export const VOICE_OVER_NOTE = '保留內容、時間、位置與動畫；說話者名稱可修改。此處只套用視覺，不產生聲音。';

export const VOICE_OVER_LOOKS: readonly VoiceOverLook[] = [
  { kind: 'offscreen', title: '畫外說話', hint: '說話者標籤＋字幕', speaker: '畫外音', color: '#FFF9ED', box: false },
  { kind: 'aside', title: '製作組吐槽', hint: '暖黃文字＋手繪底線', speaker: '製作組', color: '#FFE37A', box: false },
  { kind: 'narration', title: '旁白敘述', hint: '清楚底條＋旁白標籤', speaker: '旁白', color: '#FFF9ED', box: true },
];

/**
 * The style restyled as a voice-over look for a canvas of the given height: the old voice marks are
 * replaced, so applying a look again leaves one speaker tag (and for the aside one underline).
 */
export function applyVoiceOverLook(style: TextStyle, kind: VoiceOverKind, canvasHeight: number): { readonly style: TextStyle; readonly sectionId: string } {
  const look = VOICE_OVER_LOOKS.find((entry) => entry.kind === kind) ?? VOICE_OVER_LOOKS[0];
  const k = canvasHeight / 1080;
  const box = look.box
    ? { ...style.backgroundBox, enabled: true, color: '#53647C', opacity: 0.9, paddingX: 24 * k, paddingY: 12 * k, borderRadius: 24 * k }
    : { ...style.backgroundBox, enabled: false };
  const speaker = { ...newTextDecoration('speaker', k, `voice_${look.kind}`), label: look.speaker };
  const marks: TextDecoration[] = [speaker];
  if (look.kind === 'aside') marks.push(newTextDecoration('underline', k, 'voice_underline'));
  const kept = (normalizeTextDecorations(style.decorations) ?? []).filter((entry) => !entry.id.startsWith('voice_'));
  const next = normalizeTextStyle({
    ...style,
    color: look.color,
    backgroundColor: 'transparent',
    backgroundBox: box,
    callout: { ...style.callout, enabled: false },
    decorations: [...kept, ...marks],
  });
  return { style: next, sectionId: `decoration:voice_${look.kind}` };
}
