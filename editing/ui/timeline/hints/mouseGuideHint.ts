// What the timeline's hint bar says about the place under the pointer: the hover zone found from
// the element under it, the held modifiers, and the hint for the tool, zone and modifiers.
import type { GestureModifiers } from '../trim/trimTools.ts';

export type HoverZone =
  | 'transition-handle'
  | 'transition-bar'
  | 'transition-add'
  | 'roll'
  | 'trim-start'
  | 'trim-end'
  | 'keyframe'
  | 'fade'
  | 'volume'
  | 'text-motion'
  | 'clip'
  | 'track-header'
  | 'ruler'
  | 'lane';

export type HintTone = 'neutral' | 'trim' | 'ripple' | 'roll';

export interface Hint {
  readonly action: string;
  readonly keys: readonly string[];
  readonly tone: HintTone;
}

export interface HoverState {
  readonly zone: HoverZone;
  readonly clipId: string | null;
}

/**
 * The selector of each zone's parts, in the order they are tried. A part of any feature can also
 * name its zone with `data-hover-zone`.
 */
export const HOVER_ZONE_SELECTORS: readonly (readonly [HoverZone, string])[] = [
  ['transition-handle', '[data-hover-zone="transition-handle"], .timeline-transition-handle'],
  ['transition-bar', '[data-hover-zone="transition-bar"], .timeline-transition-bar'],
  ['transition-add', '[data-hover-zone="transition-add"], .timeline-transition-add'],
  ['roll', '[data-hover-zone="roll"], .timeline-roll'],
  ['trim-start', '.timeline-clip-trim.is-start'],
  ['trim-end', '.timeline-clip-trim.is-end'],
  ['keyframe', '[data-hover-zone="keyframe"], .clip-keyframe-diamond, .clip-keyframe-badge'],
  ['fade', '[data-hover-zone="fade"], .clip-fade-bar-grip'],
  ['volume', '[data-hover-zone="volume"], .clip-envelope-grip, .clip-envelope-line'],
  ['text-motion', '[data-hover-zone="text-motion"], .timeline-text-motion'],
  ['clip', '.timeline-clip'],
  ['track-header', '.timeline-track-label'],
  ['ruler', '.timeline-ruler, .timeline-marker-strip'],
  ['lane', '.track-lane'],
];

/** The zone of the nearest enclosing part of `element`, with its clip id (a roll handle's edit point key). */
export function hoverZoneOf(element: Element | null): HoverState | null {
  if (!element) return null;
  for (const [zone, selector] of HOVER_ZONE_SELECTORS) {
    const part = element.closest(selector);
    if (!part) continue;
    if (zone === 'roll') {
      const frame = part.getAttribute('data-frame');
      const track = part.closest('[data-track-id]')?.getAttribute('data-track-id');
      return { zone, clipId: frame !== null && track ? `${track}:${frame}` : null };
    }
    const clip = part.closest('[data-clip-id]');
    return { zone, clipId: clip?.getAttribute('data-clip-id') ?? null };
  }
  return null;
}

export function sameHover(a: HoverState | null, b: HoverState | null): boolean {
  return a === b || (a !== null && b !== null && a.zone === b.zone && a.clipId === b.clipId);
}

/** The names of the held modifiers, in the order shift, alt, meta, ctrl. */
export function modifierNames(mods: GestureModifiers): string {
  return (['shift', 'alt', 'meta', 'ctrl'] as const).filter((name) => mods[name]).join(' ');
}

export interface MouseGuideInput {
  readonly tool: string;
  readonly zone: HoverZone | null;
  readonly mods: GestureModifiers;
  readonly clipLabel?: string;
  /** Clips a drag of the hovered clip would move: its selection with link partners, when it is selected. */
  readonly selectedClipCount: number;
  readonly sourceEditMode: 'insert' | 'overwrite';
  /** The symbols of an action's key as its record holds it ("V"); empty when it has none. */
  readonly actionKey: (action: string) => string;
}

/** 「label」 cut to 14 characters and "…"; nothing without a label. */
export function quotedLabel(label: string | undefined): string {
  if (!label) return '';
  const characters = [...label];
  return `「${characters.length > 14 ? `${characters.slice(0, 14).join('')}…` : label}」`;
}

const hint = (action: string, keys: readonly string[] = [], tone: HintTone = 'neutral'): Hint => ({ action, keys, tone });

const ANY_TOOL: Partial<Record<HoverZone, Hint>> = {
  'transition-add': hint('點：在這個剪接點加轉場'),
  'transition-bar': hint('點：換轉場、調設定', ['拖兩側＝改轉場長度', '拖中間＝改轉場偏前／偏後']),
  'transition-handle': hint('拖：改轉場長度'),
  keyframe: hint('點：跳到這個關鍵格'),
  fade: hint('拖：改淡入／淡出的長度'),
  volume: hint('上下拖：調這一段的音量'),
  'text-motion': hint('拖 bar 中間：移動動畫；拖兩端：調整入點／出點'),
  ruler: hint('點或拖：移動播放頭'),
};

function selectHint(input: MouseGuideInput, L: string): Hint | null {
  const { zone, mods } = input;
  if (zone === 'trim-start' || zone === 'trim-end') {
    const start = zone === 'trim-start';
    if (mods.shift) {
      return hint(
        `波紋修剪${L}的${start ? '開頭' : '結尾'}：後面的片段（每條軌）一起前移／後推`,
        [input.selectedClipCount > 1 ? '放開 ⇧＝一起修剪選取片段' : '放開 ⇧＝只修這一段'],
        'ripple',
      );
    }
    if (input.selectedClipCount > 1) {
      return hint(`拖：一起修剪選取的 ${input.selectedClipCount} 段 ${start ? 'In 開頭' : 'Out 結尾'}（碰到邊界一起停）`, ['按住 ⇧ 拖＝波紋修剪（後面跟著移）'], 'trim');
    }
    return hint(`拖：修剪${L}的${start ? '開頭' : '結尾'}（只動這一段，碰到隔壁會停）`, ['按住 ⇧ 拖＝波紋修剪（後面跟著移）'], 'trim');
  }
  if (zone === 'roll') {
    return hint('拖：滾動剪接點——前一段結尾、後一段開頭一起移，總長不變', ['點一下選取後 ←／→ 移一格、⇧←／⇧→ 移十格', '要只修一邊：游標往左／右偏一點'], 'roll');
  }
  if (zone === 'clip') {
    if (mods.alt && mods.meta) return hint(`外滑${L}：左右拖＝換用素材的另一段內容（位置、長度都不變）`);
    if (mods.alt && mods.shift) return hint(`內滑${L}：整段在前後片段之間左右移（前後片段自動修剪）`);
    if (mods.alt) return hint(`⌥ 拖：複製${L}一份，放到放開的位置`);
    if (mods.meta) return hint('⌘ 點：加選或取消選取這一段（拖不動）');
    if (mods.shift) return hint(`⇧ 點：加選這一段；⇧ 拖：只移動這一段${L}（連結的畫面／聲音不動、連結保留，只左右移）`);
    const mode = input.sourceEditMode === 'insert' ? '插入（後面往後推）' : '覆蓋（蓋掉底下）';
    return hint(`拖：移動${L}，放到別的片段上＝${mode}`, ['⌥ 拖＝複製', '⌘⌥ 拖＝外滑', '⌥⇧ 拖＝內滑', '拖曳中 ⌘＝插入／覆蓋互換', '拖曳中 ⇧＝不換軌、⌃＝不吸附']);
  }
  if (zone === 'lane') return hint('拖：框選片段', ['右鍵空隙＝關閉空隙']);
  return null;
}

/**
 * The way back to the select tool: the tool's own key (it switches the tool off) or the select tool's,
 * as their action records hold them; nothing when neither has a key.
 */
function backToSelect(actionKey: (action: string) => string, toolAction?: string): string[] {
  const keys = [toolAction === undefined ? '' : actionKey(toolAction), actionKey('tool_select')].filter((key) => key !== '');
  return keys.length > 0 ? [`${keys.join(' 或 ')}＝回選取工具`] : [];
}

/** The hint for the tool, the zone under the pointer and the held modifiers; null where there is none. */
export function mouseGuideHint(input: MouseGuideInput): Hint | null {
  const { tool, zone } = input;
  if (zone === null || zone === 'track-header') return null;
  const shared = ANY_TOOL[zone];
  if (shared) return shared;
  const L = quotedLabel(input.clipLabel);
  switch (tool) {
    case 'razor':
      return zone === 'lane'
        ? hint('刀片工具：點片段切開', backToSelect(input.actionKey))
        : hint(`點：在這裡切開${L}`, ['⇧ 點＝所有軌一起切', ...backToSelect(input.actionKey)]);
    case 'slip': {
      const back = backToSelect(input.actionKey, 'tool_slip');
      return zone === 'lane' ? hint('外滑工具：拖片段', back) : hint(`外滑${L}：左右拖＝換用素材的另一段內容（位置、長度都不變）`, back);
    }
    case 'slide': {
      const back = backToSelect(input.actionKey, 'tool_slide');
      return zone === 'lane' ? hint('內滑工具：拖片段', back) : hint(`內滑${L}：整段在前後片段之間左右移（前後片段自動修剪，總長不變）`, back);
    }
    case 'ripple': {
      const back = backToSelect(input.actionKey, 'tool_ripple');
      if (zone === 'trim-start') return hint(`波紋修剪${L}的開頭：後面的片段一起前移／後推`, back, 'ripple');
      if (zone === 'trim-end') return hint(`波紋修剪${L}的結尾：後面的片段一起前移／後推`, back, 'ripple');
      return hint('波紋工具：拖片段的左右邊緣', back);
    }
    case 'roll': {
      const back = backToSelect(input.actionKey, 'tool_roll');
      if (zone === 'trim-start' || zone === 'trim-end' || zone === 'roll') return hint('滾動：前一段結尾、後一段開頭一起移，總長不變', back, 'roll');
      return hint('滾動工具：拖兩段相接的地方', back);
    }
    case 'select':
    case 'single-trim':
      return selectHint(input, L);
    default:
      return null;
  }
}

export const IDLE_HINT = '游標移到片段、邊緣或兩段相接的地方，這裡會說明拖下去會怎樣';
