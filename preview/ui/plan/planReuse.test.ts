// The plan writer keeps what it made for each clip and reuses it while the clip and what it was made
// from stay the same. Whatever was kept, the plan must be the one a writer with nothing kept gives:
// a random run of edits over a generated project, each plan compared with the plan of a deep copy.
import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import type { VideoEffect } from '../../../project/ui/model/clipVideo.ts';
import { seededRandom } from '../../../project/ui/model/documentFixtures.ts';
import type { Track } from '../../../project/ui/model/tracks.ts';
import { resolveTransitions } from '../../../project/ui/model/transitionPairing.ts';
import { buildNativePreviewPlan, placedTransitions, type PlanDocument } from './buildNativePreviewPlan.ts';
import type { PreviewPlanOptions } from './planOptions.ts';

type Random = () => number;
const pick = <T>(random: Random, items: readonly T[]): T => items[Math.floor(random() * items.length)];

const TRACKS: readonly Track[] = ['v3', 'v2', 'v1', 'a1'].map((id) => ({ id, type: id.startsWith('a') ? 'audio' : 'video', name: id, solo: false }));

function assets(): Asset[] {
  const video = (id: string, fields: Partial<Asset> = {}): Asset => ({
    id,
    type: 'video',
    name: id,
    path: `/m/${id}.mp4`,
    fps: 30,
    durationFrames: 300,
    durationSeconds: 10,
    width: 1920,
    height: 1080,
    audioStreams: 1,
    ...fields,
  });
  return [
    video('a'),
    video('b', { width: 1080, height: 1920, videoProxyPath: '/p/b.mp4' }),
    video('hlg', { colorTransfer: 'arib-std-b67' }),
    video('short', { durationFrames: 40, durationSeconds: 40 / 30 }),
    video('sticker', { objectLibrary: { type: 'sticker' }, durationFrames: 25, durationSeconds: 25 / 30, width: 400, height: 300 }),
    video('text', { generatedKind: 'text' }),
    { id: 'song', type: 'audio', name: 'song', path: '/m/song.wav', fps: 30, durationFrames: 900, durationSeconds: 30 },
  ];
}

const CURVE = [
  { x: 0, y: 0.2 },
  { x: 1, y: 0.9 },
];
const EFFECTS: readonly VideoEffect[] = [
  { type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent', matte: { path: '/m/person.mov', sourceInFrame: 0, sourceOutFrame: 300 } },
  { type: 'plugin', id: 'p', pluginId: 'exec.grain', enabled: true, params: {} },
  { type: 'curves', id: 'curves', enabled: true, channels: { rgb: CURVE, r: CURVE, g: CURVE, b: CURVE, a: CURVE } },
];

/** One clip's optional parts, drawn at random. */
function clipParts(random: Random, index: number, trackId: string, length: number): Partial<Clip> {
  const parts: Record<string, unknown> = {};
  if (trackId === 'a1') {
    if (random() < 0.4) parts.audio = { volume: 0.5 + random(), fadeInFrames: Math.floor(random() * 8), fadeOutFrames: Math.floor(random() * 8) };
    return parts;
  }
  if (random() < 0.3) parts.transform = { scale: 0.3 + random(), xPercent: Math.round(random() * 40) - 20, yPercent: 0, rotation: 0, opacity: 1 };
  if (random() < 0.15) {
    parts.motion = [
      { id: `k${index}a`, frameOffset: 0, easing: 'linear', transform: { scale: 1, xPercent: 0 } },
      { id: `k${index}b`, frameOffset: length - 1, easing: 'ease_in_out', transform: { scale: 1.2, xPercent: 10 } },
    ];
  }
  if (trackId === 'v1' && random() < 0.3) parts.transition = { type: pick(random, ['dissolve', 'wipe_left']), durationFrames: 6 + Math.floor(random() * 10) };
  if (random() < 0.15) parts.video = { effects: [pick(random, EFFECTS)] };
  if (random() < 0.1) parts.speed = pick(random, [0.5, 2]);
  if (random() < 0.05) parts.disabled = true;
  return parts;
}

function generateProject(seed: number): PlanDocument {
  const random = seededRandom(seed);
  const cursors = new Map(TRACKS.map((track) => [track.id, 0]));
  const clips: Clip[] = [];
  for (let index = 0; index < 90; index += 1) {
    const trackId = pick(random, ['v1', 'v1', 'v2', 'v3', 'a1']);
    const assetId = trackId === 'a1' ? pick(random, ['song', 'a']) : pick(random, ['a', 'a', 'b', 'hlg', 'short', 'sticker', 'text']);
    const length = 10 + Math.floor(random() * 40);
    const sourceIn = assetId === 'short' ? 0 : Math.floor(random() * 100);
    const start = (cursors.get(trackId) ?? 0) + (trackId === 'v1' ? 0 : Math.floor(random() * 20));
    const clip: Clip = {
      id: `c${index}`,
      assetId,
      trackId,
      timelineStartFrame: start,
      sourceInFrame: sourceIn,
      sourceOutFrame: sourceIn + length,
      label: `c${index}`,
      source: 'user',
      ...(assetId === 'text' ? { text: `字 ${index}` } : {}),
      ...clipParts(random, index, trackId, length),
    };
    clips.push(clip);
    cursors.set(trackId, clipEndFrame(clip));
  }
  // A few mattes from overlay clips onto the clip under them, some with their source shown.
  for (let index = 0; index < clips.length; index += 1) {
    const target = clips[index];
    if (target.trackId !== 'v1' || random() > 0.1) continue;
    const source = clips.find((other) => other.trackId === 'v2' && other.timelineStartFrame < clipEndFrame(target) && clipEndFrame(other) > target.timelineStartFrame);
    if (source)
      clips[index] = { ...target, trackMatte: { sourceClipId: source.id, enabled: true, channel: pick(random, ['luma', 'alpha'] as const), showSource: random() < 0.5 } };
  }
  // Linked sound under some video clips.
  for (let index = 0; index < clips.length; index += 1) {
    if (clips[index].trackId === 'v1' && random() < 0.2) clips[index] = { ...clips[index], linkGroupId: `g${index}` };
  }
  return { fps: 30, tracks: TRACKS, assets: assets(), clips, projectRootPath: '/projects/p' };
}

interface State {
  readonly document: PlanDocument;
  readonly durationFrames: number;
  readonly options: PreviewPlanOptions;
}

/** One edit as the editor makes it: only the changed clip (or record) is a new object. */
function edit(state: State, random: Random, step: number): State {
  const { document, options } = state;
  const clips = [...document.clips];
  const index = Math.floor(random() * clips.length);
  const clip = clips[index];
  const change = (fields: Partial<Clip>): State => {
    clips[index] = { ...clip, ...fields };
    return { ...state, document: { ...document, clips } };
  };
  switch (Math.floor(random() * 14)) {
    case 0:
      return change({ transform: { scale: 0.5 + random(), xPercent: 5, yPercent: -5, rotation: 10, opacity: 0.8 } });
    case 1:
      return change({ timelineStartFrame: Math.max(0, clip.timelineStartFrame + Math.floor(random() * 30) - 15) });
    case 2:
      return change({ sourceOutFrame: clip.sourceInFrame + 5 + Math.floor(random() * 50) });
    case 3:
      return change({ speed: pick(random, [0.5, 1, 1.5, 2]) });
    case 4:
      return change({ disabled: clip.disabled !== true });
    case 5: {
      // A transition in or out set or cleared; or the clip moved to touch another clip's end.
      const other = pick(random, clips);
      if (random() < 0.3 && other !== clip) return change({ trackId: other.trackId, timelineStartFrame: clipEndFrame(other) });
      if (random() < 0.5) return change({ transitionOut: clip.transitionOut ? undefined : { type: 'dissolve', durationFrames: 6 } });
      return change({ transition: clip.transition ? undefined : { type: 'dissolve', durationFrames: 8 } });
    }
    case 6:
      return change({ audio: { volume: random(), fadeInFrames: Math.floor(random() * 10), fadeOutFrames: 3 } });
    case 7:
      return change({ video: random() < 0.5 ? undefined : { effects: [pick(random, EFFECTS)] } });
    case 8:
      clips.splice(index, 1);
      return { ...state, document: { ...document, clips } };
    case 9:
      clips.push({ ...clip, id: `copy${step}`, timelineStartFrame: clipEndFrame(clips[clips.length - 1]) });
      return { ...state, document: { ...document, clips } };
    case 10: {
      // An asset probed again: a new asset object with a changed field.
      const assetIndex = Math.floor(random() * document.assets.length);
      const changed = [...document.assets];
      changed[assetIndex] = { ...changed[assetIndex], colorTransfer: pick(random, ['smpte2084', 'bt709', undefined]), durationFrames: 200 + step };
      return { ...state, document: { ...document, assets: changed } };
    }
    case 11: {
      const cards = { ...options.textCardFiles, [clip.id]: `/cards/${clip.id}-${step}.mov` };
      const sounds = { ...options.audioProcessedFiles, [clip.id]: random() < 0.5 ? `/sound/${clip.id}-${step}.wav` : undefined };
      return { ...state, options: { ...options, textCardFiles: cards, audioProcessedFiles: sounds } };
    }
    case 12: {
      const previews = { ...options.pluginPreviewFiles, [clip.id]: { status: 'ready', path: `/cache/${clip.id}.mov`, rangeStart: 0, rangeEnd: 30 + step } };
      return { ...state, options: { ...options, pluginPreviewFiles: previews, previewQuality: pick(random, ['low', 'high', undefined]) } };
    }
    default: {
      const wide = random() < 0.5;
      return {
        ...state,
        durationFrames: Math.max(1, state.durationFrames + Math.floor(random() * 200) - 100),
        options: { ...options, canvasWidth: wide ? 1920 : 1080, canvasHeight: wide ? 1080 : 1920 },
      };
    }
  }
}

describe('the plan writer reusing what it kept', () => {
  it.each([1, 2, 3])('gives the plan of a writer with nothing kept through a run of edits (seed %i)', (seed) => {
    const random = seededRandom(seed * 7919);
    const document = generateProject(seed);
    let state: State = {
      document,
      durationFrames: Math.max(...document.clips.map(clipEndFrame)),
      options: { canvasWidth: 1920, canvasHeight: 1080, textCardFiles: { c3: '/cards/c3.mov' }, previewQuality: 'low' },
    };
    for (let step = 0; step < 80; step += 1) {
      state = edit(state, random, step);
      const written = JSON.stringify(buildNativePreviewPlan(state.document, state.durationFrames, state.options));
      const fresh = JSON.stringify(buildNativePreviewPlan(structuredClone(state.document), state.durationFrames, structuredClone(state.options)));
      expect(written, `after edit ${step}`).toBe(fresh);
    }
  });

  it.each([4, 5, 6])('places the transitions as resolving every clip does, through a run of edits (seed %i)', (seed) => {
    const random = seededRandom(seed * 104729);
    let state: State = { document: generateProject(seed), durationFrames: 2000, options: { canvasWidth: 1920, canvasHeight: 1080 } };
    let placed = 0;
    for (let step = 0; step < 120; step += 1) {
      state = edit(state, random, step);
      const project = { fps: 30, clips: state.document.clips, tracks: state.document.tracks, assets: state.document.assets };
      const mediaFramesOf = (clip: Clip) => (clip.assetId === 'short' ? 40 : 300);
      const want = resolveTransitions(project, { mediaFramesOf });
      expect(placedTransitions(project, mediaFramesOf), `after edit ${step}`).toEqual(want);
      placed += want.length;
    }
    expect(placed).toBeGreaterThan(0);
  });
});
