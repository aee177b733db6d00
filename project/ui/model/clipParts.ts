// Small sub-records of a clip: transitions, the track matte and the text-pack binding.
import { clamp, cutText, isFiniteNumber, isRecord, nonBlankText, oneOf, reuseRecord, toNumber } from './records.ts';

export const TRANSITION_ALIGNMENTS = ['auto', 'center', 'start', 'end', 'custom'] as const;
export type TransitionAlignment = (typeof TRANSITION_ALIGNMENTS)[number];
export const TRANSITION_EASINGS = ['linear', 'ease_in', 'ease_out', 'ease_in_out'] as const;
export type TransitionEasing = (typeof TRANSITION_EASINGS)[number];
/** Kinds whose easing reads "ease_in_out" when none is stored. */
export const SLIDING_TRANSITION_TYPES = ['push', 'slide', 'wipe', 'zoomIn', 'zoomOut'] as const;

export type TransitionParamValue = number | boolean | string;

export interface ClipTransition {
  readonly type: string;
  readonly durationFrames: number;
  readonly alignment?: TransitionAlignment;
  readonly beforeFrames?: number;
  readonly easing?: TransitionEasing;
  readonly audioCrossfade?: false;
  readonly params?: { readonly [name: string]: TransitionParamValue };
  readonly [key: string]: unknown;
}

const TRANSITION_ID = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;
const PARAM_NAME = /^[A-Za-z_][A-Za-z0-9_]{0,31}$/;
const MAX_TRANSITION_PARAMS = 32;
const MAX_PARAM_TEXT = 64;

/** A built-in transition kind or a transition plug-in id. */
export function isTransitionId(value: unknown): value is string {
  return typeof value === 'string' && TRANSITION_ID.test(value);
}

function normalizeTransitionParams(stored: unknown): { [name: string]: TransitionParamValue } | undefined {
  if (!isRecord(stored)) return undefined;
  const params: { [name: string]: TransitionParamValue } = {};
  let count = 0;
  for (const [name, value] of Object.entries(stored).slice(0, MAX_TRANSITION_PARAMS)) {
    if (!PARAM_NAME.test(name)) continue;
    const usable = isFiniteNumber(value) || typeof value === 'boolean' || (typeof value === 'string' && value.length <= MAX_PARAM_TEXT);
    if (!usable) continue;
    params[name] = value;
    count += 1;
  }
  return count === 0 ? undefined : reuseRecord(stored, params);
}

/** A stored transition, or undefined when its type is not a valid id or its length is not a number. */
export function normalizeClipTransition(stored: unknown): ClipTransition | undefined {
  if (!isRecord(stored) || !isTransitionId(stored.type)) return undefined;
  const length = toNumber(stored.durationFrames);
  if (!Number.isFinite(length)) return undefined;
  const normal: Record<string, unknown> = { ...stored };
  normal.durationFrames = clamp(Math.round(length), 1, 240);
  const alignment = oneOf(stored.alignment, TRANSITION_ALIGNMENTS);
  if (alignment) normal.alignment = alignment;
  else delete normal.alignment;
  const before = toNumber(stored.beforeFrames);
  if (alignment === 'custom' && Number.isFinite(before)) normal.beforeFrames = Math.max(0, Math.round(before));
  else delete normal.beforeFrames;
  const easing = oneOf(stored.easing, TRANSITION_EASINGS);
  if (easing) normal.easing = easing;
  else delete normal.easing;
  if (stored.audioCrossfade === false) normal.audioCrossfade = false;
  else delete normal.audioCrossfade;
  const params = normalizeTransitionParams(stored.params);
  if (params) normal.params = params;
  else delete normal.params;
  return reuseRecord(stored, normal as ClipTransition);
}

/** How readers take a stored transition: missing alignment "auto", easing by kind, crossfade on. */
export function transitionReading(transition: ClipTransition): {
  readonly alignment: TransitionAlignment;
  readonly easing: TransitionEasing;
  readonly audioCrossfade: boolean;
} {
  const sliding = (SLIDING_TRANSITION_TYPES as readonly string[]).includes(transition.type);
  return {
    alignment: transition.alignment ?? 'auto',
    easing: transition.easing ?? (sliding ? 'ease_in_out' : 'linear'),
    audioCrossfade: transition.audioCrossfade !== false,
  };
}

export interface TrackMatte {
  readonly sourceClipId: string;
  readonly enabled: boolean;
  readonly channel: 'luma' | 'alpha';
  readonly inverted?: boolean;
  readonly showSource?: boolean;
  readonly [key: string]: unknown;
}

const MAX_MATTE_SOURCE_ID = 160;

export function normalizeTrackMatte(stored: unknown): TrackMatte | undefined {
  if (!isRecord(stored)) return undefined;
  const sourceClipId = nonBlankText(stored.sourceClipId);
  if (sourceClipId === undefined) return undefined;
  const normal: Record<string, unknown> = { ...stored };
  normal.sourceClipId = cutText(sourceClipId, MAX_MATTE_SOURCE_ID);
  normal.enabled = stored.enabled === undefined ? true : Boolean(stored.enabled);
  normal.channel = stored.channel === 'luma' ? 'luma' : 'alpha';
  for (const flag of ['inverted', 'showSource'] as const) {
    if (stored[flag] !== undefined) normal[flag] = stored[flag] === true;
  }
  return reuseRecord(stored, normal as TrackMatte);
}

export const TEXT_PACK_DOMAINS = ['content', 'typography', 'colors', 'layout', 'motion', 'dynamicCaption', 'loopAnimation', 'advancedText', 'tracking'] as const;
export type TextPackDomain = (typeof TEXT_PACK_DOMAINS)[number];

export interface TextPackBinding {
  readonly packId: string;
  readonly packName: string;
  readonly packVersion: string;
  readonly editableDomains: readonly TextPackDomain[];
  readonly [key: string]: unknown;
}

function trimmedCut(value: unknown, length: number): string {
  return typeof value === 'string' ? cutText(value.trim(), length) : '';
}

export function normalizeTextPackBinding(stored: unknown): TextPackBinding | undefined {
  if (!isRecord(stored)) return undefined;
  const packId = trimmedCut(stored.packId, 120);
  const packName = trimmedCut(stored.packName, 80);
  if (packId === '' || packName === '') return undefined;
  const domains: TextPackDomain[] = [];
  if (Array.isArray(stored.editableDomains)) {
    for (const value of stored.editableDomains) {
      const domain = oneOf(value, TEXT_PACK_DOMAINS);
      if (domain && !domains.includes(domain)) domains.push(domain);
    }
  }
  const normal: Record<string, unknown> = { ...stored };
  normal.packId = packId;
  normal.packName = packName;
  normal.packVersion = trimmedCut(stored.packVersion, 24) || '1.0.0';
  normal.editableDomains = sameStrings(stored.editableDomains, domains) ? stored.editableDomains : domains;
  return reuseRecord(stored, normal as TextPackBinding);
}

function sameStrings(stored: unknown, values: readonly string[]): boolean {
  return Array.isArray(stored) && stored.length === values.length && stored.every((value, i) => value === values[i]);
}
