// Script correction: the narration's script is aligned character by character to the captions, and
// each caption takes the stretch of the script that matches it — the wording from the script, the
// timing untouched.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { captionTranslation } from './captionScope.ts';

export const SCRIPT_ACCEPTANCE = 0.6;

export interface ScriptAlignment {
  /** One text per caption, in caption order. */
  readonly texts: readonly string[];
  /** 0..1 */
  readonly similarity: number;
  /** How many captions' texts differ from their source texts. */
  readonly changed: number;
}

export interface CharacterAlignment {
  /** For each character of the first list, the index of its partner in the second, or -1. */
  readonly mapping: Int32Array;
  readonly similarity: number;
}

const WORD_CHARACTER = /[\p{L}\p{N}]/u;
const SPACE = /\s/u;

interface Characters {
  readonly chars: string[];
  /** UTF-16 offset of each character in its text. */
  readonly offsets: number[];
  readonly lengths: number[];
}

function wordCharacters(text: string): Characters {
  const chars: string[] = [];
  const offsets: number[] = [];
  const lengths: number[] = [];
  let offset = 0;
  for (const point of text) {
    if (WORD_CHARACTER.test(point)) {
      chars.push(point.toLowerCase());
      offsets.push(offset);
      lengths.push(point.length);
    }
    offset += point.length;
  }
  return { chars, offsets, lengths };
}

const NONE = { mapping: new Int32Array(0), similarity: 0 };
const FAR = 0x3fffffff;
const DIAGONAL = 1;
const DELETE = 2;
const INSERT = 3;

/**
 * Edit-distance alignment of `a` to `b` inside a band around the diagonal (half-width
 * max(60, |len a − len b| + 60)), so the table has (len a + 1) × (2w + 1) cells. Each diagonal step of
 * the cheapest path pairs two characters, equal or not; similarity = 2 × matches / (len a + len b).
 */
export function alignCharacters(a: readonly string[], b: readonly string[]): CharacterAlignment {
  const la = a.length;
  const lb = b.length;
  if (la === 0 || lb === 0) return { mapping: new Int32Array(la).fill(-1), similarity: 0 };
  const w = Math.max(60, Math.abs(la - lb) + 60);
  const width = 2 * w + 1;
  const center = (i: number) => Math.round((i * lb) / la);
  // Characters as small numbers, so the inner loop compares integers.
  const ids = new Map<string, number>();
  const codes = (list: readonly string[]) => Int32Array.from(list, (char) => ids.get(char) ?? ids.set(char, ids.size).get(char)!);
  const ca = codes(a);
  const cb = codes(b);
  // Two bits a cell for the step that reached it.
  const steps = new Uint8Array(Math.ceil(((la + 1) * width) / 4));
  // Rows are read one place to the right (index j + 1) and padded past the band by the largest
  // shift of the band from row to row, so the neighbours outside it read as unreachable.
  const pad = Math.ceil(lb / la) + 2;
  let previous = new Int32Array(width + pad + 1).fill(FAR);
  let current = new Int32Array(width + pad + 1).fill(FAR);
  for (let k = 0; k <= Math.min(w, lb); k += 1) {
    const j = k + w;
    previous[j + 1] = k;
    if (k > 0) steps[j >> 2] |= INSERT << ((j & 3) << 1);
  }
  for (let i = 1; i <= la; i += 1) {
    const low = center(i) - w;
    const shift = low - (center(i - 1) - w);
    const row = i * width;
    const char = ca[i - 1];
    // The band's cells with 0 <= k <= lb; the others stay unreachable.
    const first = Math.max(0, -low);
    const last = Math.min(width - 1, lb - low);
    current.fill(FAR, 0, first + 1);
    current.fill(FAR, last + 2, width + 1);
    let j = first;
    if (low + j === 0) {
      current[j + 1] = i;
      const cell = row + j;
      steps[cell >> 2] |= DELETE << ((cell & 3) << 1);
      j += 1;
    }
    for (; j <= last; j += 1) {
      const diagonal = previous[j + shift] + (char === cb[low + j - 1] ? 0 : 1);
      const up = previous[j + shift + 1] + 1;
      const left = current[j] + 1;
      let best = FAR;
      let step = 0;
      if (diagonal < best) {
        best = diagonal;
        step = DIAGONAL;
      }
      if (up < best) {
        best = up;
        step = DELETE;
      }
      if (left < best) {
        best = left;
        step = INSERT;
      }
      current[j + 1] = best;
      if (step !== 0) {
        const cell = row + j;
        steps[cell >> 2] |= step << ((cell & 3) << 1);
      }
    }
    [previous, current] = [current, previous];
  }
  const endColumn = lb - (center(la) - w);
  if (endColumn < 0 || endColumn >= width || previous[endColumn + 1] >= FAR) return NONE;
  const mapping = new Int32Array(la).fill(-1);
  let matches = 0;
  let i = la;
  let k = lb;
  while (i > 0 || k > 0) {
    const cell = i * width + k - (center(i) - w);
    const step = (steps[cell >> 2] >> ((cell & 3) << 1)) & 3;
    if (step === DIAGONAL) {
      mapping[i - 1] = k - 1;
      if (ca[i - 1] === cb[k - 1]) matches += 1;
      i -= 1;
      k -= 1;
    } else if (step === DELETE) i -= 1;
    else if (step === INSERT) k -= 1;
    else return NONE;
  }
  return { mapping, similarity: (2 * matches) / (la + lb) };
}

/** A slice of the script tidied into one caption line. */
export function cleanScriptSlice(text: string): string {
  return text
    .replace(/\s*[\r\n]+\s*/gu, '')
    .replace(/[ \t]+/gu, ' ')
    .trim()
    .replace(/([。！？!?])(?:[…⋯]|\.{2,})+$/u, '$1')
    .replace(/[，,、；;：:]+$/u, '')
    .trim();
}

/** Each caption's text taken from the script by aligning the characters of both. */
export function alignScriptToCaptions(sourceTexts: readonly string[], script: string): ScriptAlignment {
  const captions = sourceTexts.map(wordCharacters);
  const owners: number[] = [];
  const joined: string[] = [];
  captions.forEach((entry, index) => {
    for (const char of entry.chars) {
      joined.push(char);
      owners.push(index);
    }
  });
  const target = wordCharacters(script);
  const { mapping, similarity } = alignCharacters(joined, target.chars);
  let lastAnchor = -1;
  const firsts: number[] = sourceTexts.map(() => -1);
  for (let index = 0; index < joined.length; index += 1) {
    const partner = mapping[index] ?? -1;
    if (partner < 0) continue;
    if (firsts[owners[index]] < 0) firsts[owners[index]] = partner;
    lastAnchor = partner;
  }
  if (lastAnchor < 0) return { texts: [...sourceTexts], similarity, changed: 0 };
  const anchors: number[] = [];
  for (let p = 0; p < sourceTexts.length; p += 1) {
    const before = p === 0 ? 0 : anchors[p - 1];
    anchors.push(firsts[p] < 0 ? before : Math.max(firsts[p], before));
  }
  const count = target.chars.length;
  const texts = sourceTexts.map((source, p) => {
    const anchor = anchors[p];
    if (anchor >= count) return source;
    const start = target.offsets[anchor];
    let end: number;
    if (p < sourceTexts.length - 1) {
      if (anchors[p + 1] <= anchor) return source;
      end = target.offsets[anchors[p + 1]];
    } else {
      if (lastAnchor < anchor) return source;
      end = target.offsets[lastAnchor] + target.lengths[lastAnchor];
      // Closing punctuation after the last matched character belongs to the last caption.
      for (const point of script.slice(end)) {
        if (WORD_CHARACTER.test(point) || SPACE.test(point)) break;
        end += point.length;
      }
    }
    const slice = cleanScriptSlice(script.slice(start, end));
    return slice === '' ? source : slice;
  });
  const changed = texts.filter((text, p) => text !== sourceTexts[p]).length;
  return { texts, similarity, changed };
}

/** The caption with its wording from the script; a translation keeps its own line. */
export function applyScriptText(clip: Clip, text: string): Clip {
  const translation = captionTranslation(clip);
  if (!translation) return { ...clip, text, label: text };
  if (translation.mode === 'replace') return { ...clip, translation: { ...translation, source: text } };
  const lines = typeof clip.text === 'string' ? clip.text.split('\n').slice(1) : [];
  return { ...clip, translation: { ...translation, source: text }, text: lines.length > 0 ? [text, ...lines].join('\n') : text };
}

const isAbsolute = (path: string) => path.startsWith('/') || /^[A-Za-z]:[\\/]/u.test(path);

/** Script files that may sit beside the transcribed media: its path with ".txt" for the last extension. */
export function scriptCandidatePaths(assets: readonly Asset[]): string[] {
  const stems = new Set(assets.filter((asset) => asset.type === 'subtitle').map((asset) => asset.name.replace(/\.srt$/iu, '')));
  const paths: string[] = [];
  for (const asset of assets) {
    if ((asset.type !== 'audio' && asset.type !== 'video') || !stems.has(asset.name)) continue;
    const path = typeof asset.sourcePath === 'string' && asset.sourcePath !== '' ? asset.sourcePath : asset.path;
    if (!isAbsolute(path)) continue;
    const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const dot = path.lastIndexOf('.');
    paths.push(`${dot > slash ? path.slice(0, dot) : path}.txt`);
  }
  return paths;
}
