// What the hint bar shows for an edit operation's English reason: one table of Traditional Chinese
// texts. Some reasons show nothing, because they only mean a gesture has not done anything yet.
import type { Clip } from './types.ts';

const NOT_MOVED = '這樣拖不行，片段沒有改變。';

const REASON_MESSAGES: { readonly [reason: string]: string } = {
  'clip duration must be positive': '片段至少要留一格長度。',
  'timelineStartFrame must be non-negative': '片段不能拖到時間軸開頭以前。',
  'frameDelta is 0': '',
  'drag not activated': '',
  'moves do not change clips': '',
  'trackDelta is 0': '',
  'slip is at media boundary': '素材已經到頭或到尾，不能再外滑。',
  'slide is at media boundary': '前後片段的素材已經到邊界，不能再內滑。',
  'selected clip must have adjacent clips on both sides': '內滑需要這段前後都緊貼其他片段（中間不能有空隙）。',
  'slide supports one selected clip per track': '內滑一次只能動同一軌上的一段片段。',
  'rolling edit is at media boundary': '前後片段的素材已經到邊界，不能再滾動。',
  'no edit point at frame': '這裡沒有兩段相接的剪接點。',
  'no adjacent edit point at frame': '這裡沒有兩段相接的剪接點。',
  'ripple trim is at media boundary': '素材已經到頭或到尾，不能再延長。',
  'selection trim is at boundary': '選取的片段已碰到素材或隔壁邊界，無法繼續一起修剪。',
  'single-side trim is at edit point boundary': '已經修到隔壁片段的邊上了。',
  'clip not found': '找不到這個片段。',
  'clips not found': '找不到這些片段。',
  'target track is locked': '那條軌道鎖定了，放不上去。',
  'target track out of range': '沒有那條軌道。',
  'target track type mismatch': '影片和聲音不能放到對方的軌道上。',
  'overwriting range would overlap clips': '會蓋到別的片段，沒有放上去。',
  'inserting gap would overlap clips': '插入空隙會撞到別的片段。',
  'closing gap would overlap clips': '關閉空隙會撞到別的片段。',
  'playhead must be inside selected clip': '播放頭要在選取的片段上。',
  'playhead must be inside selected clips': '播放頭要在選取的片段上。',
  'no compatible selected clips': '選取的片段不能這樣做。',
  'text clip cannot slip': '字卡、字幕沒有素材內容可以外滑（要改時間請拖邊緣或內滑）。',
};

const OVERLAP_PREFIX = 'clip overlaps ';
const CJK_IDEOGRAPH = /[\u3400-\u9fff]/u;

/** The hint-bar text for a reason; clips are the list the reason was given for. */
export function editReasonMessage(reason: string | undefined | null, clips: readonly Pick<Clip, 'id' | 'label'>[] = []): string {
  if (!reason) return '';
  if (reason.startsWith(OVERLAP_PREFIX)) {
    const id = reason.slice(OVERLAP_PREFIX.length);
    const label = clips.find((clip) => clip.id === id)?.label ?? id;
    return `這裡會碰到同一軌的「${label}」，所以沒有移動。`;
  }
  // Own keys only: a reason such as "toString" must not find the object's inherited members.
  if (Object.hasOwn(REASON_MESSAGES, reason)) return REASON_MESSAGES[reason];
  if (CJK_IDEOGRAPH.test(reason)) return reason;
  return NOT_MOVED;
}

interface FocusDocument {
  readonly activeElement: Element | null;
  execCommand?(command: string): boolean;
}

/**
 * Select All inside the focused field: a text box selects its whole text, editable rich text runs
 * the document's select-all inside itself, a selection list just takes the key. True when the field
 * took it; the timeline then leaves its clip selection alone.
 */
export function selectAllInFocusedField(doc: FocusDocument | undefined = globalThis.document): boolean {
  const element = doc?.activeElement as (Element & { select?: () => void; isContentEditable?: boolean; type?: string }) | null | undefined;
  if (!element) return false;
  const tag = element.tagName.toLowerCase();
  const textInput = tag === 'input' && /^(text|search|url|tel|email|password|number|)$/u.test(String(element.type ?? '').toLowerCase());
  if (tag === 'textarea' || textInput) {
    element.select?.();
    return true;
  }
  if (element.isContentEditable === true || element.closest('[contenteditable]:not([contenteditable="false"])') !== null) {
    doc?.execCommand?.('selectAll');
    return true;
  }
  return tag === 'select';
}
