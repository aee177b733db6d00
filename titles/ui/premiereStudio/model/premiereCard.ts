// The card the studio page edits for an outside panel: a small project of its own holding exactly one
// text clip, made for the panel's sequence, and the length of that clip.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isFiniteNumber, isRecord } from '../../../../project/ui/model/records.ts';
import { addTextClip } from '../../../../editing/ui/editor/textClip.ts';
import { withProjectTextPresets } from '../../../../pages/ui/textPresets/projectTextPresets.ts';
import { filledTextStyle } from '../../inspector/model/filledTextStyle.ts';

/** The sequence of the host application a card is made for. */
export interface PremiereCardSequence {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
}

export const DEFAULT_SEQUENCE: PremiereCardSequence = { width: 1920, height: 1080, fps: 30 };

export const CARD_TEXT = '柯維字卡';
export const CARD_PROJECT_NAME = 'Premiere 字卡';

/** A project and the id of its card clip. */
export interface PremiereCard {
  readonly project: ProjectDocument;
  readonly clipId: string;
}

/** A card already on the host's timeline, as the host sends it back to be edited. */
export interface PremiereTimelineCard extends PremiereCard {
  readonly cardId: string | null;
  readonly timelineFrames: number;
  readonly version: number;
}

/** The frame rate the page counts seconds in: the project's, or 30 when it has none. */
export function cardFps(fps: unknown): number {
  return isFiniteNumber(fps) && fps > 0 ? fps : 30;
}

/** A whole number of frames of at least 0; anything that is not a number counts as 0. */
export function wholeFrames(value: unknown): number {
  return isFiniteNumber(value) ? Math.max(0, Math.round(value)) : 0;
}

const positiveOr = (value: unknown, fallback: number) => (isFiniteNumber(value) && value > 0 ? value : fallback);

/**
 * A sequence sent by the host: its width and height when positive numbers, else the default ones; its
 * frame rate as given when a number of at least 0 (0 stays, so the card falls back to 30). Anything
 * that is not an object is the default sequence.
 */
export function readSequence(value: unknown): PremiereCardSequence {
  if (!isRecord(value)) return DEFAULT_SEQUENCE;
  return {
    width: positiveOr(value.width, DEFAULT_SEQUENCE.width),
    height: positiveOr(value.height, DEFAULT_SEQUENCE.height),
    fps: isFiniteNumber(value.fps) && value.fps >= 0 ? value.fps : DEFAULT_SEQUENCE.fps,
  };
}

/** A fresh one-card project for a sequence: one three-second card reading "柯維字卡" on V1 in the default text style. */
export function makePremiereCard(sequence: PremiereCardSequence, now: Date = new Date(), random: () => number = Math.random): PremiereCard {
  const fresh = createNewProject(now);
  const fps = sequence.fps > 0 ? sequence.fps : 30;
  const project = withProjectTextPresets({
    ...fresh,
    fps,
    name: CARD_PROJECT_NAME,
    styleGuide: {
      ...fresh.styleGuide,
      aspectRatio: sequence.width >= sequence.height ? '16:9' : '9:16',
      canvasSize: { width: Math.round(sequence.width), height: Math.round(sequence.height) },
    },
  });
  const added = addTextClip(project, { text: CARD_TEXT, timelineStartFrame: 0, durationFrames: Math.round(fps * 3), trackId: 'v1', source: 'user' }, now, random);
  // A fresh project's V1 is empty, so the card always has room there.
  if (!added.ok) throw new Error(added.reason);
  const clip: Clip = { ...added.clip, textStyle: filledTextStyle(undefined) };
  return { project: { ...added.project, clips: added.project.clips.map((entry) => (entry.id === clip.id ? clip : entry)) }, clipId: clip.id };
}

/** The card clip of a project, if it has one with that id. */
export function findCard(project: ProjectDocument, clipId: string): Clip | undefined {
  return project.clips.find((clip) => clip.id === clipId);
}

/** A card's length in frames. */
export function cardFrames(clip: Clip): number {
  return clip.sourceOutFrame - clip.sourceInFrame;
}

/**
 * The project with the card `frames` long (rounded, at least one frame): the clip runs from source
 * frame 0, and its asset lasts as long. A project without the clip is returned as it is, and so is one
 * whose card already has that length.
 */
export function setCardLength(project: ProjectDocument, clipId: string, frames: number): ProjectDocument {
  const clip = findCard(project, clipId);
  if (!clip) return project;
  const n = Math.max(1, Number.isFinite(frames) ? Math.round(frames) : 1);
  const seconds = n / cardFps(project.fps);
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  if (clip.sourceInFrame === 0 && clip.sourceOutFrame === n && (!asset || (asset.durationFrames === n && asset.durationSeconds === seconds))) return project;
  const card: Clip = { ...clip, sourceInFrame: 0, sourceOutFrame: n };
  const resized = (entry: Asset): Asset => (entry === asset ? { ...entry, durationFrames: n, durationSeconds: seconds } : entry);
  return { ...project, clips: project.clips.map((entry) => (entry === clip ? card : entry)), assets: asset ? project.assets.map(resized) : project.assets };
}

/**
 * A card the host sends to be edited: it needs a project and the text `clipId` of its card; the
 * project goes through the project reader, so a card saved by an older page opens as any project
 * does. Its timeline frames are whole and at least 0, its version 1 when absent.
 */
export function readTimelineCard(value: unknown, now: Date = new Date()): PremiereTimelineCard | null {
  if (!isRecord(value) || !isRecord(value.project) || typeof value.clipId !== 'string' || value.clipId === '') return null;
  return {
    project: withProjectTextPresets(normalizeProjectDocument(value.project, now)),
    clipId: value.clipId,
    cardId: readCardId(value.cardId),
    timelineFrames: wholeFrames(value.timelineFrames),
    version: isFiniteNumber(value.version) ? value.version : 1,
  };
}

/** A card id from the host: a text, or a number written as text; anything else is no id. */
export function readCardId(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (isFiniteNumber(value)) return String(value);
  return null;
}
