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
  // Two bits a cell for the step that reached it.
  const steps = new Uint8Array(Math.ceil(((la + 1) * width) / 4));
  const setStep = (cell: number, step: number) => {
    steps[cell >> 2] |= step << ((cell & 3) * 2);
  };
  const stepAt = (cell: number) => (steps[cell >> 2] >> ((cell & 3) * 2)) & 3;
  let previous = new Int32Array(width);
  let current = new Int32Array(width);
  for (let j = 0; j < width; j += 1) {
    const k = j - w;
    previous[j] = k < 0 || k > lb ? FAR : k;
    if (k > 0 && k <= lb) setStep(j, INSERT);
  }
  for (let i = 1; i <= la; i += 1) {
    const low = center(i) - w;
    const previousLow = center(i - 1) - w;
    const row = i * width;
    const char = a[i - 1];
    for (let j = 0; j < width; j += 1) {
      const k = low + j;
      if (k < 0 || k > lb) {
        current[j] = FAR;
        continue;
      }
      if (k === 0) {
        current[j] = i;
        setStep(row + j, DELETE);
        continue;
      }
      let best = FAR;
      let step = 0;
      const diagonal = k - 1 - previousLow;
      if (diagonal >= 0 && diagonal < width && previous[diagonal] < FAR) {
        best = previous[diagonal] + (char === b[k - 1] ? 0 : 1);
        step = DIAGONAL;
      }
      const up = k - previousLow;
      if (up >= 0 && up < width && previous[up] < FAR && previous[up] + 1 < best) {
        best = previous[up] + 1;
        step = DELETE;
      }
      if (j > 0 && current[j - 1] < FAR && current[j - 1] + 1 < best) {
        best = current[j - 1] + 1;
        step = INSERT;
      }
      current[j] = best;
      if (step !== 0) setStep(row + j, step);
    }
    [previous, current] = [current, previous];
  }
  const endColumn = lb - (center(la) - w);
  if (endColumn < 0 || endColumn >= width || previous[endColumn] >= FAR) return NONE;
  const mapping = new Int32Array(la).fill(-1);
  let matches = 0;
  let i = la;
  let k = lb;
  while (i > 0 || k > 0) {
    const step = stepAt(i * width + k - (center(i) - w));
    if (step === DIAGONAL) {
      mapping[i - 1] = k - 1;
      if (a[i - 1] === b[k - 1]) matches += 1;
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
