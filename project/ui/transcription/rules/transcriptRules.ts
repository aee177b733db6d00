// The caption rule engine: a rule set is a named, ordered list of rules that reshapes timed cues
// (split long cues at punctuation, close short gaps between cues, strip punctuation). The two
// built-in sets, the rule labels, summaries and explanation lines the panel and the transcription
// summary show, and the templates of new rules live here too. Pure.
import type { SrtCue } from '../../model/srt.ts';

export type SplitPunctuationRule = {
  readonly id: string;
  readonly type: 'split_punctuation';
  readonly enabled: boolean;
  readonly marks: string;
  readonly minChars: number;
  readonly keepQuotes?: boolean;
};

export type FillGapRule = {
  readonly id: string;
  readonly type: 'fill_gap';
  readonly enabled: boolean;
  readonly maxGapSeconds: number;
};

export type TrimEndPunctuationRule = {
  readonly id: string;
  readonly type: 'trim_end_punctuation';
  readonly enabled: boolean;
  readonly marks: string;
  readonly scope?: 'all' | 'end';
};

export type CaptionRule = SplitPunctuationRule | FillGapRule | TrimEndPunctuationRule;
export type CaptionRuleType = CaptionRule['type'];

export type CaptionRuleSet = {
  readonly id: string;
  readonly name: string;
  readonly builtIn: boolean;
  readonly description?: string;
  readonly rules: readonly CaptionRule[];
};

export const SPLIT_MARKS = '，,。！？!?；;：:';
export const BUILT_IN_TRIM_MARKS = '，,、；;：:';
/** The "逗號、句號、分號等" set, also what a new trim rule removes. */
export const COMMON_TRIM_MARKS = '，,。．.；;、：:！？!?…';

export const DEFAULT_RULE_SET_ID = 'demo_punctuation_gap';
export const NONE_RULE_SET_ID = 'none';

export const BUILT_IN_RULE_SETS: readonly CaptionRuleSet[] = [
  {
    id: DEFAULT_RULE_SET_ID,
    name: '示範：標點斷句＋補空隙',
    builtIn: true,
    rules: [
      { id: 'r1', type: 'split_punctuation', enabled: true, marks: SPLIT_MARKS, minChars: 5, keepQuotes: true },
      { id: 'r2', type: 'fill_gap', enabled: true, maxGapSeconds: 1 },
      { id: 'r3', type: 'trim_end_punctuation', enabled: false, marks: BUILT_IN_TRIM_MARKS },
    ],
  },
  { id: NONE_RULE_SET_ID, name: '不整理（原樣）', builtIn: true, rules: [] },
];

export const BUILT_IN_IDS: ReadonlySet<string> = new Set(BUILT_IN_RULE_SETS.map((set) => set.id));

export const RULE_LABELS: Readonly<Record<CaptionRuleType, string>> = {
  split_punctuation: '遇到標點就斷句',
  fill_gap: '字幕之間的空隙補起來',
  trim_end_punctuation: '去除標點',
};

/** "rules_" + the time in base 36 + four random base-36 characters. */
export function newRuleId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 4; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `rules_${now.toString(36)}${tail}`;
}

/** A new rule of a type, turned on, with its template's parameters. */
export function newRule(type: CaptionRuleType, id: string): CaptionRule {
  switch (type) {
    case 'split_punctuation':
      return { id, type, enabled: true, marks: SPLIT_MARKS, minChars: 5, keepQuotes: true };
    case 'fill_gap':
      return { id, type, enabled: true, maxGapSeconds: 1 };
    case 'trim_end_punctuation':
      return { id, type, enabled: true, marks: COMMON_TRIM_MARKS, scope: 'all' };
  }
}

// ---- Reading units and punctuation ----

const READING_UNIT = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]|[\p{L}\p{N}]+/gu;

/** One a Han, kana or Hangul character, one a run of letters and digits; punctuation and spaces count nothing. */
export function countReadingUnits(text: string): number {
  return text.match(READING_UNIT)?.length ?? 0;
}

const OPENERS = new Map([
  ['\u300c', '\u300d'],
  ['\u300e', '\u300f'],
  ['\u201c', '\u201d'],
  ['\u2018', '\u2019'],
  ['\ufe41', '\ufe42'],
]);
const CLOSERS = new Set(OPENERS.values());
const STRAIGHT_QUOTES = new Set(['"', '\uff02']);
const isBlank = (ch: string | undefined) => ch !== undefined && /\s/u.test(ch);

/** Whether every quote opener is closed by its own closer in proper nesting and straight quotes pair up. */
export function quotesBalanced(chars: readonly string[]): boolean {
  const open: string[] = [];
  const straight = new Map<string, number>();
  for (const ch of chars) {
    const closer = OPENERS.get(ch);
    if (closer) open.push(closer);
    else if (CLOSERS.has(ch)) {
      if (open.pop() !== ch) return false;
    } else if (STRAIGHT_QUOTES.has(ch)) straight.set(ch, (straight.get(ch) ?? 0) + 1);
  }
  return open.length === 0 && [...straight.values()].every((count) => count % 2 === 0);
}

interface Span {
  readonly start: number;
  readonly end: number;
}

// The pieces as spans of code points, blanks trimmed off both ends, empty ones dropped.
function pieceSpans(chars: readonly string[], marks: ReadonlySet<string>, quoteAware: boolean): Span[] {
  const aware = quoteAware && quotesBalanced(chars);
  const spans: Span[] = [];
  const isMark = (ch: string | undefined) => ch !== undefined && marks.has(ch);
  const opensQuote = (ch: string | undefined, straightOpen: ReadonlySet<string>) =>
    ch !== undefined && (OPENERS.has(ch) || (STRAIGHT_QUOTES.has(ch) && !straightOpen.has(ch)));
  let start = 0;
  let depth = 0;
  const straightOpen = new Set<string>();
  const cut = (end: number) => {
    let from = start;
    let to = end;
    while (from < to && isBlank(chars[from])) from += 1;
    while (to > from && isBlank(chars[to - 1])) to -= 1;
    if (to > from) spans.push({ start: from, end: to });
    start = end;
  };
  for (let i = 0; i < chars.length; i += 1) {
    const ch = chars[i]!;
    if (aware) {
      let closed = false;
      if (OPENERS.has(ch)) {
        depth += 1;
        continue;
      }
      if (STRAIGHT_QUOTES.has(ch)) {
        if (straightOpen.has(ch)) {
          straightOpen.delete(ch);
          depth = Math.max(0, depth - 1);
          closed = true;
        } else {
          straightOpen.add(ch);
          depth += 1;
          continue;
        }
      } else if (CLOSERS.has(ch)) {
        depth = Math.max(0, depth - 1);
        closed = true;
      }
      if (closed) {
        if (depth === 0 && isMark(chars[i - 1]) && !isMark(chars[i + 1])) cut(i + 1);
        continue;
      }
      if (depth > 0) continue;
    }
    if (!isMark(ch)) continue;
    if (isMark(chars[i + 1])) continue;
    if (aware) {
      let next = i + 1;
      while (isBlank(chars[next])) next += 1;
      if (opensQuote(chars[next], straightOpen)) continue;
    }
    cut(i + 1);
  }
  cut(chars.length);
  return spans;
}

/** The text cut after its split marks (runs of marks together; quoted speech whole when its quotes balance). */
export function splitAtPunctuation(text: string, marks: string, quoteAware: boolean): string[] {
  const chars = Array.from(text);
  return pieceSpans(chars, new Set(Array.from(marks)), quoteAware).map((span) => chars.slice(span.start, span.end).join(''));
}

const SEPARATORS = new Set(['.', ',', '．', '，']);
const isDigit = (ch: string | undefined) => ch !== undefined && /^[0-9０-９]$/u.test(ch);

/** The text without its marks (all of them, or only the trailing run); decimal points and thousands commas stay. */
export function trimPunctuation(text: string, marks: string, scope: 'all' | 'end' = 'end'): string {
  const chars = Array.from(text);
  const markSet = new Set(Array.from(marks));
  let last = chars.length - 1;
  while (last >= 0 && isBlank(chars[last])) last -= 1;
  let runStart = last + 1;
  while (runStart > 0 && markSet.has(chars[runStart - 1]!)) runStart -= 1;
  const kept = chars.filter((ch, i) => !markSet.has(ch) || (scope === 'end' && i < runStart) || (SEPARATORS.has(ch) && isDigit(chars[i - 1]) && isDigit(chars[i + 1])));
  const result = kept.join('').trim();
  return result === '' ? text : result;
}

// ---- The engine ----

const MIN_FRAMES_PER_PIECE = 6;

function splitCue<T extends SrtCue>(cue: T, rule: SplitPunctuationRule): T[] {
  const chars = Array.from(cue.text);
  const minimum = Math.max(1, Math.round(rule.minChars));
  const spans = pieceSpans(chars, new Set(Array.from(rule.marks ?? '')), rule.keepQuotes !== false);
  const textOf = (span: Span) => chars.slice(span.start, span.end).join('');
  // Pieces join forward until one has enough reading units; a short rest joins the last piece.
  const joined: Span[] = [];
  let pending: Span | undefined;
  for (const span of spans) {
    pending = pending ? { start: pending.start, end: span.end } : span;
    if (countReadingUnits(textOf(pending)) >= minimum) {
      joined.push(pending);
      pending = undefined;
    }
  }
  if (pending) {
    const previous = joined.pop();
    joined.push(previous ? { start: previous.start, end: pending.end } : pending);
  }
  const length = cue.endFrame - cue.startFrame;
  if (joined.length <= 1 || length < MIN_FRAMES_PER_PIECE * joined.length) return [cue];
  const units = joined.map((span) => Math.max(1, countReadingUnits(textOf(span))));
  const total = units.reduce((sum, value) => sum + value, 0);
  let sofar = 0;
  let from = cue.startFrame;
  return joined.map((span, k) => {
    sofar += units[k]!;
    const planned = k === joined.length - 1 ? cue.endFrame : Math.round(cue.startFrame + (length * sofar) / total);
    const end = Math.max(from + 1, planned);
    const piece = { ...cue, startFrame: from, endFrame: end, text: textOf(span) };
    from = end;
    return piece;
  });
}

function fillGaps<T extends SrtCue>(cues: readonly T[], rule: FillGapRule, fps: number): T[] {
  const limit = Math.max(0, Number.isFinite(rule.maxGapSeconds) ? rule.maxGapSeconds : 0) * fps;
  return cues.map((cue, i) => {
    const next = cues[i + 1];
    if (!next) return cue;
    const gap = next.startFrame - cue.endFrame;
    return gap > 0 && gap < limit ? { ...cue, endFrame: next.startFrame } : cue;
  });
}

/** The rules of a set as stored or sent along (unknown rules left out). */
export function captionRulesOf(ruleSet: { readonly rules: readonly unknown[] } | null | undefined): CaptionRule[] {
  return (ruleSet?.rules ?? []).map(readCaptionRule).filter((rule): rule is CaptionRule => rule !== null);
}

/** The cues sorted by start, through the set's enabled rules in order, renumbered from 1. */
export function applyTranscriptRules<T extends SrtCue>(cues: readonly T[], rules: readonly CaptionRule[], fps: number): T[] {
  let result = cues.map((cue) => ({ ...cue })).sort((a, b) => a.startFrame - b.startFrame);
  for (const rule of rules) {
    if (rule.enabled !== true) continue;
    if (rule.type === 'split_punctuation') result = result.flatMap((cue) => splitCue(cue, rule));
    else if (rule.type === 'fill_gap') result = fillGaps(result, rule, fps);
    else if (rule.type === 'trim_end_punctuation') result = result.map((cue) => ({ ...cue, text: trimPunctuation(cue.text, rule.marks ?? '', rule.scope ?? 'end') }));
  }
  return result.map((cue, position) => ({ ...cue, index: position + 1 }));
}

// ---- Words for the panel and the transcription summary ----

const marksOrNone = (marks: string | undefined) => (marks && marks !== '' ? marks : '（沒有設定）');

/** The explanation lines of a rule. */
export function describeRule(rule: CaptionRule): string[] {
  switch (rule.type) {
    case 'split_punctuation':
      return [
        `遇到這些標點就斷成下一句：${marksOrNone(rule.marks)}`,
        `斷出來的那一段如果少於 ${rule.minChars} 個字，就不斷，跟下一段接在一起（標點不算字，一個英文單字算 1 個字）。`,
        '頓號「、」預設不斷，列舉（素材、字幕、字卡）才不會被拆開。',
        rule.keepQuotes !== false
          ? '有人說話的地方不斷：引號「」『』“” 裡的標點不斷，「他說：」後面接引號的冒號也不斷；講完（。」）才斷。'
          : '引號裡的標點也照斷（目前關閉「對話不斷句」）。',
        '例：他說：「我不會，也不想學。」然後就走了。→ 他說：「我不會，也不想學。」／然後就走了。',
      ];
    case 'fill_gap':
      return [
        `兩句字幕中間空不到 ${rule.maxGapSeconds} 秒，前一句的結束時間延長到下一句開始，畫面不會閃一下沒字。`,
        `空 ${rule.maxGapSeconds} 秒以上（真的停頓）就保留空白。`,
      ];
    case 'trim_end_punctuation':
      return [
        `${rule.scope === 'all' ? '去掉整句中的指定標點：' : '只去掉句尾的指定標點：'}${marksOrNone(rule.marks)}`,
        '只改文字，不改開始時間、結束時間或停頓。數字之間的小數點與千分位逗號保留。',
        '只含標點的字幕保留原文，避免變成空白片段。',
      ];
  }
}

/** The one-line summary in a rule's header. */
export function ruleSummary(rule: CaptionRule): string {
  switch (rule.type) {
    case 'split_punctuation':
      return `依標點斷句，少於 ${rule.minChars} 字合併`;
    case 'fill_gap':
      return `把前一句延長，填滿小於 ${rule.maxGapSeconds} 秒的空白；不是語音對齊`;
    case 'trim_end_punctuation':
      return `${rule.scope === 'all' ? '整句' : '句尾'}去標點；字幕時間不變`;
  }
}

// ---- Shape checks of stored sets ----

// What the local service stores: longer marks, more rules or more sets are refused there, and a
// refused write would stop every later save, so the page keeps within them.
export const MAX_MARK_CHARACTERS = 100;
export const MAX_RULES_PER_SET = 50;
export const MAX_USER_SETS = 200;
const marksOf = (value: unknown, fallback: string) => (typeof value === 'string' ? Array.from(value).slice(0, MAX_MARK_CHARACTERS).join('') : fallback);

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const finite = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** A stored rule as the engine reads it, or null when it is no rule of a known type. */
export function readCaptionRule(value: unknown): CaptionRule | null {
  if (!isObject(value) || typeof value.id !== 'string' || value.id === '') return null;
  const enabled = value.enabled === true;
  switch (value.type) {
    case 'split_punctuation':
      return {
        id: value.id,
        type: 'split_punctuation',
        enabled,
        marks: marksOf(value.marks, SPLIT_MARKS),
        minChars: Math.min(50, Math.max(1, finite(value.minChars, 5))),
        ...(value.keepQuotes === false ? { keepQuotes: false } : { keepQuotes: true }),
      };
    case 'fill_gap':
      return { id: value.id, type: 'fill_gap', enabled, maxGapSeconds: Math.min(10, Math.max(0, finite(value.maxGapSeconds, 1))) };
    case 'trim_end_punctuation':
      return {
        id: value.id,
        type: 'trim_end_punctuation',
        enabled,
        marks: marksOf(value.marks, COMMON_TRIM_MARKS),
        scope: value.scope === 'all' ? 'all' : 'end',
      };
    default:
      return null;
  }
}

/** A stored user set, or null when it has no id or name or takes a built-in's id. Unknown rules are left out. */
export function readCaptionRuleSet(value: unknown): CaptionRuleSet | null {
  if (!isObject(value) || typeof value.id !== 'string' || value.id === '' || BUILT_IN_IDS.has(value.id)) return null;
  if (typeof value.name !== 'string' || value.name.trim() === '') return null;
  const rules = Array.isArray(value.rules)
    ? value.rules
        .map(readCaptionRule)
        .filter((rule): rule is CaptionRule => rule !== null)
        .slice(0, MAX_RULES_PER_SET)
    : [];
  const description = typeof value.description === 'string' && value.description !== '' ? value.description.slice(0, 2000) : undefined;
  return { id: value.id, name: value.name.slice(0, 60), builtIn: false, ...(description ? { description } : {}), rules };
}
