// Which text sounds a playing timeline plays at each frame, over a project of many captions that
// each play a sound per character: by the playback's hit table (every hit of the project sorted
// once, then a binary search per frame) beside a scan that works the hits of every caption out
// again at every frame. The same code runs in Node and in a page.
import type { Clip } from '../../project/ui/model/clip.ts';
import { textSoundHits } from '../../pages/ui/textSound/index.ts';
import { hitsToPlay, projectTextSoundHits, type TextSoundHit } from '../../titles/ui/textStudio/sound/model/textSoundHitsPlayback.ts';

export interface TextSoundHitsOptions {
  readonly captions: number;
  readonly rounds: number;
  /** Frames looked up in one timed block, by the table and by the scan. */
  readonly tableFrames: number;
  readonly scanFrames: number;
}

export interface TextSoundHitsResult {
  readonly captions: number;
  readonly hits: number;
  readonly timelineFrames: number;
  /** Microseconds per frame, one entry per timed block. */
  readonly tableUs: readonly number[];
  readonly scanUs: readonly number[];
  /** Milliseconds to build the table, once a round. */
  readonly buildMs: readonly number[];
  readonly problems: readonly string[];
}

const FPS = 30;
const SOUNDS = ['pop', 'ding', 'whoosh', 'tick', 'boing', 'sparkle'] as const;
const WORDS = '今天我們來看看這段影片裡最重要的三個重點還有大家最常問的問題';

/** Captions back to back, 2 to 5 seconds each, 4 to 18 characters, every one with a per-character sound. */
export function benchProject(captions: number) {
  const clips: Clip[] = [];
  let start = 0;
  for (let index = 0; index < captions; index += 1) {
    const length = 60 + ((index * 37) % 90);
    const characters = 4 + ((index * 7) % 15);
    const offset = (index * 5) % WORDS.length;
    clips.push({
      id: `caption-${index}`,
      assetId: '',
      trackId: index % 2 === 0 ? 'v2' : 'v3',
      label: `字幕 ${index}`,
      text: (WORDS + WORDS).slice(offset, offset + characters),
      timelineStartFrame: start,
      sourceInFrame: 0,
      sourceOutFrame: length,
      textSound: { enabled: true, source: 'builtin', soundId: SOUNDS[index % SOUNDS.length], mode: 'perChar', volume: 0.8 },
      enterAnimation: index % 3 === 0 ? { enabled: true, type: 'typewriter', duration: 0.8 } : undefined,
    } as unknown as Clip);
    start += length;
  }
  return {
    fps: FPS,
    tracks: [
      { id: 'v2', type: 'text' },
      { id: 'v3', type: 'text' },
    ],
    clips,
    assets: [],
    timelineFrames: start,
  };
}

type Project = ReturnType<typeof benchProject>;

/** The hits a step from `previous` to `current` plays, worked out from every caption again. */
function scanHits(project: Project, previous: number, current: number): number {
  let played = 0;
  for (const clip of project.clips) {
    for (const offset of textSoundHits(clip, project.fps)) {
      const frame = clip.timelineStartFrame + offset;
      if (frame > previous && frame <= current) played += 1;
    }
  }
  return played;
}

function tableHits(hits: readonly TextSoundHit[], previous: number, current: number): number {
  return hitsToPlay(hits, previous, current, 1).length;
}

export function runTextSoundHitsBench(options: TextSoundHitsOptions): TextSoundHitsResult {
  const project = benchProject(options.captions);
  const problems: string[] = [];
  const tableUs: number[] = [];
  const scanUs: number[] = [];
  const buildMs: number[] = [];
  let hitCount = 0;
  // A block of consecutive frames from `first`, one step a frame; answers how many sounds played.
  const block = (first: number, frames: number, lookup: (previous: number, current: number) => number) => {
    let played = 0;
    for (let frame = first; frame < first + frames; frame += 1) played += lookup(frame - 1, frame);
    return played;
  };
  for (let round = 0; round < options.rounds; round += 1) {
    const buildStart = performance.now();
    const hits = projectTextSoundHits(project);
    buildMs.push(performance.now() - buildStart);
    hitCount = hits.length;
    // Each round plays from another place of the timeline; the table and the scan take turns first.
    const first = 1 + Math.floor(((round * 0.37) % 1) * (project.timelineFrames - options.tableFrames - 1));
    const sides = [
      () => {
        const start = performance.now();
        const played = block(first, options.tableFrames, (previous, current) => tableHits(hits, previous, current));
        tableUs.push(((performance.now() - start) * 1000) / options.tableFrames);
        return played;
      },
      () => {
        const start = performance.now();
        const played = block(first, options.scanFrames, (previous, current) => scanHits(project, previous, current));
        scanUs.push(((performance.now() - start) * 1000) / options.scanFrames);
        return played;
      },
    ];
    for (const side of round % 2 === 0 ? sides : [...sides].reverse()) side();
    // Both ways must hear the same sounds over the same frames.
    const byTable = block(first, options.scanFrames, (previous, current) => tableHits(hits, previous, current));
    const byScan = block(first, options.scanFrames, (previous, current) => scanHits(project, previous, current));
    if (byTable !== byScan) problems.push(`round ${round}: the table plays ${byTable} sounds, the scan ${byScan}`);
  }
  return { captions: project.clips.length, hits: hitCount, timelineFrames: project.timelineFrames, tableUs, scanUs, buildMs, problems };
}
