// Sequences: the active one lives at the document root, every other one inside its entry of
// `sequences`. Switching swaps contents between the root and the entries.
import { sequenceEndFrame } from './clipTiming.ts';
import { normalizeClips, type Clip, type ClipContext } from './clip.ts';
import { cutText, isFiniteNumber, isRecord, nonBlankText, reuseList, reuseRecord, withoutHoles } from './records.ts';
import { normalizeTracks, type Track } from './tracks.ts';

export const MAIN_SEQUENCE_ID = 'seq_main';
export const MAX_SEQUENCE_NAME = 60;
const DEFAULT_NAME_BASE = '序列';

export interface Sequence {
  readonly id: string;
  readonly name: string;
  readonly createdAt?: unknown;
  readonly tracks?: readonly Track[];
  readonly clips?: readonly Clip[];
  readonly markers?: readonly unknown[];
  readonly playheadFrame?: number;
  readonly [key: string]: unknown;
}

/** The document keys sequence operations read and write. */
export interface SequenceDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly markers: readonly unknown[];
  readonly sequences?: readonly Sequence[];
  readonly activeSequenceId?: string;
}

export interface SequenceSummary {
  readonly id: string;
  readonly name: string;
  readonly active: boolean;
  readonly clipCount: number;
  readonly durationFrames: number;
}

/** Clip lists of inactive sequences that already came out of the clip rules. */
const normalizedClipLists = new WeakSet<readonly Clip[]>();

function normalizeInactiveClips(stored: readonly unknown[], context: ClipContext): readonly Clip[] {
  if (normalizedClipLists.has(stored as readonly Clip[])) return stored as readonly Clip[];
  const clips = normalizeClips(stored, context);
  normalizedClipLists.add(clips);
  return clips;
}

function sequenceName(value: unknown): string | undefined {
  const name = nonBlankText(value);
  return name === undefined ? undefined : cutText(name, MAX_SEQUENCE_NAME);
}

/**
 * The stored list as the document keeps it: ids unique, names trimmed, the active entry reduced to
 * id, name and creation time. Undefined when no entry survives (the keys are then left out).
 */
export function normalizeSequences(
  stored: unknown,
  storedActiveId: unknown,
  context: ClipContext,
): { readonly sequences: readonly Sequence[]; readonly activeSequenceId: string } | undefined {
  if (!Array.isArray(stored) || stored.length === 0) return undefined;
  const used = new Set<string>();
  const entries: { readonly stored: Record<string, unknown>; normal: Record<string, unknown> }[] = [];
  stored.forEach((entry, index) => {
    if (!isRecord(entry)) return;
    let id = nonBlankText(entry.id) === undefined ? `seq_${index + 1}` : (entry.id as string);
    while (used.has(id)) id = `${id}_${index}`;
    used.add(id);
    const normal: Record<string, unknown> = { ...entry, id, name: sequenceName(entry.name) ?? `序列 ${index + 1}` };
    for (const key of ['tracks', 'markers'] as const) {
      const list = entry[key];
      if (Array.isArray(list)) normal[key] = withoutHoles(list);
      else if (list !== undefined) delete normal[key];
    }
    if (Array.isArray(entry.clips)) {
      // Clips of an inactive sequence belong to that sequence's own tracks, not the root's.
      const ownTracks = Array.isArray(entry.tracks) && entry.tracks.length > 0 ? normalizeTracks(entry.tracks) : context.tracks;
      normal.clips = normalizeInactiveClips(entry.clips, { assets: context.assets, tracks: ownTracks });
    } else delete normal.clips;
    if (isFiniteNumber(entry.playheadFrame)) normal.playheadFrame = Math.max(0, Math.round(entry.playheadFrame));
    else delete normal.playheadFrame;
    entries.push({ stored: entry, normal });
  });
  if (entries.length === 0) return undefined;
  const activeSequenceId = typeof storedActiveId === 'string' && used.has(storedActiveId) ? storedActiveId : (entries[0].normal.id as string);
  const sequences = entries.map(({ stored: entry, normal }) => {
    const record = normal.id === activeSequenceId ? activeEntry(normal as Sequence) : normal;
    return reuseRecord(entry, record as Sequence);
  });
  return { sequences: reuseList(stored, sequences), activeSequenceId };
}

/** The active entry keeps only its id, name and creation time. */
function activeEntry(sequence: Sequence): Sequence {
  return sequence.createdAt === undefined ? { id: sequence.id, name: sequence.name } : { id: sequence.id, name: sequence.name, createdAt: sequence.createdAt };
}

/** The entries with a text id; a document without any reads as one active "seq_main". */
export function sequenceView(document: SequenceDocument): {
  readonly sequences: readonly Sequence[];
  readonly activeId: string;
} {
  const sequences = (document.sequences ?? []).filter((entry) => isRecord(entry) && typeof entry.id === 'string');
  if (sequences.length === 0) return { sequences: [{ id: MAIN_SEQUENCE_ID, name: `${DEFAULT_NAME_BASE} 1` }], activeId: MAIN_SEQUENCE_ID };
  const named = sequences.some((entry) => entry.id === document.activeSequenceId);
  return { sequences, activeId: named ? (document.activeSequenceId as string) : sequences[0].id };
}

export function sequenceSummaries(document: SequenceDocument): readonly SequenceSummary[] {
  const { sequences, activeId } = sequenceView(document);
  return sequences.map((sequence) => {
    const active = sequence.id === activeId;
    const clips = active ? document.clips : (sequence.clips ?? []);
    return { id: sequence.id, name: sequence.name, active, clipCount: clips.length, durationFrames: sequenceEndFrame(clips) };
  });
}

/** The next free name "base N", counting the names that already begin with the base and a space. */
export function nextSequenceName(document: SequenceDocument, base = DEFAULT_NAME_BASE): string {
  const names = new Set(sequenceView(document).sequences.map((sequence) => sequence.name));
  let number = 1 + [...names].filter((name) => name.startsWith(`${base} `)).length;
  while (names.has(`${base} ${number}`)) number += 1;
  return `${base} ${number}`;
}

export function newSequenceId(document: SequenceDocument, now: number = Date.now()): string {
  const taken = new Set(sequenceView(document).sequences.map((sequence) => sequence.id));
  const base = `seq_${now.toString(36)}`;
  if (!taken.has(base)) return base;
  let suffix = 1;
  while (taken.has(`${base}_${suffix}`)) suffix += 1;
  return `${base}_${suffix}`;
}

function withoutLocks(tracks: readonly Track[]): readonly Track[] {
  return tracks.map((track) => ({ ...track, locked: false, solo: false, muted: false }));
}

function wholeFrame(frame: unknown): number {
  return isFiniteNumber(frame) ? Math.max(0, Math.round(frame)) : 0;
}

export interface SwitchResult<D> {
  readonly document: D;
  readonly playheadFrame: number;
}

/** Makes another sequence active, storing the current content and playhead in the entry being left. */
export function switchSequence<D extends SequenceDocument>(document: D, targetId: string, playheadFrame: number): SwitchResult<D> {
  const { sequences, activeId } = sequenceView(document);
  const target = sequences.find((sequence) => sequence.id === targetId);
  if (!target || targetId === activeId) return { document, playheadFrame };
  const leaving = sequences.find((sequence) => sequence.id === activeId) as Sequence;
  const left: Sequence = {
    ...activeEntry(leaving),
    tracks: document.tracks,
    clips: document.clips,
    markers: document.markers ?? [],
    playheadFrame: wholeFrame(playheadFrame),
  };
  const next = sequences.map((sequence) => {
    if (sequence.id === activeId) return left;
    if (sequence.id === targetId) return activeEntry(sequence);
    return sequence;
  });
  const tracks = target.tracks && target.tracks.length > 0 ? target.tracks : withoutLocks(document.tracks);
  return {
    document: {
      ...document,
      sequences: next,
      activeSequenceId: targetId,
      tracks,
      clips: target.clips ?? [],
      markers: target.markers ?? [],
    },
    playheadFrame: wholeFrame(target.playheadFrame),
  };
}

export interface CreateSequenceOptions {
  readonly name?: string;
  readonly duplicateOf?: string;
  readonly currentPlayheadFrame?: number;
  readonly now?: Date;
}

/** Appends a new (or duplicated) sequence and switches to it at frame 0. */
export function createSequence<D extends SequenceDocument>(document: D, options: CreateSequenceOptions = {}): SwitchResult<D> {
  const now = options.now ?? new Date();
  const { sequences, activeId } = sequenceView(document);
  const source = options.duplicateOf === undefined ? undefined : sequences.find((sequence) => sequence.id === options.duplicateOf);
  let tracks: readonly Track[];
  let clips: readonly Clip[];
  let markers: readonly unknown[];
  if (source) {
    const active = source.id === activeId;
    const ownTracks = source.tracks && source.tracks.length > 0 ? source.tracks : document.tracks;
    tracks = (active ? document.tracks : ownTracks).map((track) => ({ ...track }));
    clips = (active ? document.clips : (source.clips ?? [])).map((clip) => ({ ...clip }));
    markers = (active ? document.markers : (source.markers ?? [])).map((marker) => (isRecord(marker) ? { ...marker } : marker));
  } else {
    tracks = withoutLocks(document.tracks);
    clips = [];
    markers = [];
  }
  const name = nonBlankText(options.name) ?? (source ? `${source.name} 複本` : nextSequenceName(document));
  const entry: Sequence = {
    id: newSequenceId(document, now.getTime()),
    name: cutText(name, MAX_SEQUENCE_NAME),
    createdAt: now.toISOString(),
    tracks,
    clips,
    markers,
  };
  const withEntry = { ...document, sequences: [...sequences, entry], activeSequenceId: activeId };
  const switched = switchSequence(withEntry, entry.id, options.currentPlayheadFrame ?? 0);
  return { document: switched.document, playheadFrame: 0 };
}

export function renameSequence<D extends SequenceDocument>(document: D, id: string, name: string): D {
  const trimmed = sequenceName(name);
  const { sequences, activeId } = sequenceView(document);
  if (trimmed === undefined || !sequences.some((sequence) => sequence.id === id)) return document;
  return {
    ...document,
    sequences: sequences.map((sequence) => (sequence.id === id ? { ...sequence, name: trimmed } : sequence)),
    activeSequenceId: activeId,
  };
}

export interface DeleteResult<D> extends SwitchResult<D> {
  readonly deleted: boolean;
}

/** Removes a sequence; the last one left and unknown ids are refused. */
export function deleteSequence<D extends SequenceDocument>(document: D, id: string, playheadFrame: number): DeleteResult<D> {
  const { sequences, activeId } = sequenceView(document);
  const index = sequences.findIndex((sequence) => sequence.id === id);
  if (sequences.length <= 1 || index < 0) return { document, playheadFrame, deleted: false };
  let current: D = document;
  let playhead = playheadFrame;
  if (id === activeId) {
    const neighbour = sequences[index + 1] ?? sequences[index - 1];
    const switched = switchSequence(document, neighbour.id, playheadFrame);
    current = switched.document;
    playhead = switched.playheadFrame;
  }
  const remaining = (current.sequences ?? []).filter((sequence) => sequence.id !== id);
  return { document: { ...current, sequences: remaining }, playheadFrame: playhead, deleted: true };
}
