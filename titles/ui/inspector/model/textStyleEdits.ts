// The inspector's edit operations on a text clip, as plain functions of the clip: style changes that
// go to the selected characters' runs, to every selected clip or to the whole style; text and run
// edits; the screen-align move; and the small value rules of the font section's controls.
import { asRecord, deepEqual, isRecord } from '../../../../project/ui/model/records.ts';
import { clipRangeText, normalizeTextRuns, TEXT_RUN_STYLE_KEYS } from '../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { captionSafeArea } from '../../../../pages/ui/textLayout/captionLayout.ts';
import { measureTextBox, type MeasureText } from '../../../../pages/ui/textLayout/measure.ts';
import { replaceClipText } from '../../model/clipTextEdits.ts';
import { applyRunStyle, clearRunStyles, styleAtOffset, textSelection, type TextRange } from '../../model/textRunEdits.ts';
import { filledTextStyle } from './filledTextStyle.ts';

/** The label of runs the inspector writes for selected characters. */
export const MANUAL_RUN_LABEL = '手動局部樣式';

export interface InspectedTextClip {
  readonly id: string;
  readonly text?: unknown;
  readonly label?: unknown;
  readonly textStyle?: unknown;
  readonly textRuns?: unknown;
  readonly textChunks?: unknown;
  readonly [key: string]: unknown;
}

export type StylePartial = { readonly [key: string]: unknown };

/** Where a style change goes. */
export type StyleChangeRoute = 'runs' | 'batch' | 'style';

const RUN_KEYS: ReadonlySet<string> = new Set(TEXT_RUN_STYLE_KEYS);

/** Runs when characters are selected and every changed key is a run key; else every clip in batch mode; else the style. */
export function styleChangeRoute(partial: StylePartial, selection: TextRange | undefined, batch: boolean, wholeStyle = false): StyleChangeRoute {
  const keys = Object.keys(partial);
  if (!wholeStyle && selection && keys.length > 0 && keys.every((key) => RUN_KEYS.has(key))) return 'runs';
  return batch ? 'batch' : 'style';
}

/** The keys of a change that differ from the shown style (a control may report a value it left alone). */
export function changedStyleKeys(partial: StylePartial, shown: TextStyle): StylePartial {
  const current = shown as unknown as Record<string, unknown>;
  const changed: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(partial)) if (!deepEqual(normalizedValue(key, value), current[key])) changed[key] = value;
  return changed;
}

function normalizedValue(key: string, value: unknown): unknown {
  return (normalizeTextStyle({ [key]: value }) as unknown as Record<string, unknown>)[key];
}

/** The selection inside the clip's text, or none. */
export function clipSelection(clip: InspectedTextClip, selection: unknown): TextRange | undefined {
  return textSelection(clipRangeText(clip), selection);
}

function withKey<T extends InspectedTextClip>(clip: T, key: string, value: unknown): T {
  const next: Record<string, unknown> = { ...clip };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return next as T;
}

/** The clip with the change written as a run over the selected characters. */
export function applySelectionStyle<T extends InspectedTextClip>(clip: T, selection: TextRange, partial: StylePartial, makeId?: () => string): T {
  const runs = applyRunStyle(clipRangeText(clip), clip.textRuns, selection, partial, MANUAL_RUN_LABEL, makeId);
  return withKey(clip, 'textRuns', runs);
}

/**
 * The clip with the change merged into its whole style. A font size replaces every run's own size,
 * and runs left without style keys go.
 */
export function mergeTextStyle<T extends InspectedTextClip>(clip: T, partial: StylePartial): T {
  // Merged over the drawn style, so keys the clip leaves to the renderer keep the look they had.
  const style = normalizeTextStyle({ ...filledTextStyle(clip.textStyle), ...partial });
  let next = withKey(clip, 'textStyle', style);
  if ('fontSize' in partial && Array.isArray(clip.textRuns)) {
    const runs = clip.textRuns.map((run: unknown) => {
      if (!isRecord(run) || !isRecord(run.style) || !('fontSize' in run.style)) return run;
      const { fontSize: _size, ...rest } = run.style;
      return { ...run, style: rest };
    });
    next = withKey(next, 'textRuns', normalizeTextRuns(clipRangeText(clip), runs));
  }
  return next;
}

/** The clip with a new text: the selection is cleared by the caller, runs and chunks move with the edit. */
export function updateTextContent<T extends InspectedTextClip>(clip: T, text: string): T {
  return replaceClipText(clip, text);
}

export function clearSelectedTextRuns<T extends InspectedTextClip>(clip: T, selection: unknown): T {
  const range = clipSelection(clip, selection);
  if (!range || !Array.isArray(clip.textRuns)) return clip;
  return withKey(clip, 'textRuns', clearRunStyles(clipRangeText(clip), clip.textRuns, range));
}

export function clearAllTextRuns<T extends InspectedTextClip>(clip: T): T {
  return clip.textRuns === undefined ? clip : withKey(clip, 'textRuns', undefined);
}

/** The style the font section shows: the one at the selection's start when characters are selected. */
export function fontSectionStyle(clip: InspectedTextClip, selection: TextRange | undefined): TextStyle {
  if (!selection) return filledTextStyle(clip.textStyle);
  return styleAtOffset(clipRangeText(clip), clip.textRuns, filledTextStyle(clip.textStyle), selection.startOffset);
}

/** The style the stack shows: the font section's, with the whole style's box, callout and hidden effects. */
export function stackSectionStyle(clip: InspectedTextClip, selection: TextRange | undefined): TextStyle {
  const whole = filledTextStyle(clip.textStyle);
  if (!selection) return whole;
  const at = fontSectionStyle(clip, selection);
  const merged: Record<string, unknown> = { ...at, backgroundBox: whole.backgroundBox, callout: whole.callout };
  if (whole.hiddenEffects) merged.hiddenEffects = whole.hiddenEffects;
  else delete merged.hiddenEffects;
  return merged as unknown as TextStyle;
}

/** Font size chips of the quick bar. */
export const SIZE_CHIPS = [72, 120, 200, 300, 500, 800] as const;

export function isSizeChipActive(size: number, chip: number): boolean {
  return Math.abs(size - chip) <= 0.5;
}

/** A size from the quick bar: rounded and kept within 8..2000; anything not a number gives 8. */
export function quickBarSize(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(number)) return 8;
  return Math.min(2000, Math.max(8, Math.round(number)));
}

/** A colour input's value: "#…" as it is, rgb()/rgba() rounded and clamped per channel, else the fallback. */
export function colorInputValue(value: unknown, fallback: string): string {
  if (typeof value !== 'string') return fallback;
  const trimmed = value.trim();
  if (trimmed.startsWith('#')) return trimmed;
  const match = /^rgba?\(([^)]*)\)$/i.exec(trimmed);
  if (!match) return fallback;
  const channels = match[1]
    .split(/[\s,/]+/)
    .filter((part) => part !== '')
    .slice(0, 3)
    .map(Number);
  if (channels.length < 3 || !channels.every(Number.isFinite)) return fallback;
  return `#${channels
    .map((channel) =>
      Math.min(255, Math.max(0, Math.round(channel)))
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

export type ScreenAlign = 'left' | 'right' | 'center';

export interface ScreenAlignOptions {
  readonly canvas: { readonly width: number; readonly height: number };
  /** Text width in a style; the page's own measuring when absent. */
  readonly measureText?: MeasureText;
}

interface PercentBox {
  readonly left: number;
  readonly right: number;
  readonly top: number;
  readonly bottom: number;
}

function boxOfTitle(title: InspectedTextClip, scale: number, options: ScreenAlignOptions, canvas: { width: number; height: number }): PercentBox | undefined {
  const text = clipRangeText(title);
  if (text.trim() === '') return undefined;
  const style = filledTextStyle(title.textStyle);
  const box = measureTextBox(style, { canvas, text, textRuns: title.textRuns, measureText: options.measureText });
  const grow =
    Math.max(0, ...style.strokes.filter((stroke) => stroke.enabled && stroke.position !== 'inside').map((stroke) => stroke.width + Math.abs(stroke.offsetY ?? 0))) *
    scale;
  const halfW = ((box.width / 2 + grow) / canvas.width) * 100;
  const halfH = ((box.height / 2 + grow) / canvas.height) * 100;
  return { left: box.xPercent - halfW, right: box.xPercent + halfW, top: box.yPercent - halfH, bottom: box.yPercent + halfH };
}

/** The titles a clip draws: itself and each enabled graphic layer seen as a clip. */
function titlesOf(clip: InspectedTextClip): InspectedTextClip[] {
  const layers = Array.isArray(clip.textGraphicLayers) ? clip.textGraphicLayers.filter(isRecord) : [];
  const ownText = clipRangeText(clip);
  return [
    clip,
    ...layers
      .filter((layer) => layer.enabled !== false)
      .map((layer) => ({
        id: `${clip.id}::${String(layer.id)}`,
        text: layer.contentSource === 'clip' ? ownText : typeof layer.text === 'string' ? layer.text : String(layer.name ?? ''),
        textStyle: layer.style,
      })),
  ];
}

const round2 = (value: number) => Math.round(value * 100) / 100;

function shiftStyle(style: unknown, dx: number, dy: number): unknown {
  if (!isRecord(style)) return style;
  const next: Record<string, unknown> = { ...style };
  if (typeof style.xPercent === 'number' && Number.isFinite(style.xPercent)) next.xPercent = round2(style.xPercent + dx);
  if (typeof style.yPercent === 'number' && Number.isFinite(style.yPercent)) next.yPercent = round2(style.yPercent + dy);
  return next;
}

/** The clip moved to the left or right edge of the safe area, or to the centre; the same clip when it is there already. */
export function screenAlignClip<T extends InspectedTextClip>(clip: T, where: ScreenAlign, options: ScreenAlignOptions): T {
  const canvas = { width: Math.max(1, options.canvas.width), height: Math.max(1, options.canvas.height) };
  const transform = asRecord(clip.transform);
  const scale = typeof transform.scale === 'number' && Number.isFinite(transform.scale) ? transform.scale : 1;
  const boxes = titlesOf(clip)
    .map((title) => boxOfTitle(title, scale, options, canvas))
    .filter((box): box is PercentBox => box !== undefined);
  if (boxes.length === 0) return clip;
  const box = {
    left: Math.min(...boxes.map((entry) => entry.left)),
    right: Math.max(...boxes.map((entry) => entry.right)),
    top: Math.min(...boxes.map((entry) => entry.top)),
    bottom: Math.max(...boxes.map((entry) => entry.bottom)),
  };
  const safe = captionSafeArea(canvas, 'auto');
  let dx = 0;
  let dy = 0;
  if (where === 'left') dx = safe.leftPercent - box.left;
  else if (where === 'right') dx = 100 - safe.rightPercent - box.right;
  else {
    dx = 50 - (box.left + box.right) / 2;
    dy = 50 - (box.top + box.bottom) / 2;
  }
  if (Math.abs(dx) < 0.005 && Math.abs(dy) < 0.005) return clip;
  const whole = filledTextStyle(clip.textStyle);
  let next = mergeTextStyle(clip, { xPercent: round2(whole.xPercent + dx), yPercent: round2(whole.yPercent + dy) });
  if (Array.isArray(clip.textGraphicLayers)) {
    next = withKey(
      next,
      'textGraphicLayers',
      clip.textGraphicLayers.map((layer: unknown) => (isRecord(layer) ? { ...layer, style: shiftStyle(layer.style, dx, dy) } : layer)),
    );
  }
  if (Array.isArray(clip.motion)) {
    next = withKey(
      next,
      'motion',
      clip.motion.map((key: unknown) => (isRecord(key) && isRecord(key.textStyle) ? { ...key, textStyle: shiftStyle(key.textStyle, dx, dy) } : key)),
    );
  }
  return next;
}

/** Screen-align buttons: label, icon and title. */
export const SCREEN_ALIGN_BUTTONS: readonly { readonly id: ScreenAlign; readonly label: string; readonly icon: string; readonly title: string }[] = [
  { id: 'left', label: '靠左', icon: '⇤', title: '整張字卡移到畫面左邊（貼安全區），上下位置不變' },
  { id: 'right', label: '靠右', icon: '⇥', title: '整張字卡移到畫面右邊（貼安全區），上下位置不變' },
  { id: 'center', label: '正中央', icon: '⊕', title: '整張字卡移到畫面正中央（左右、上下都置中）' },
];
