// Times the nested content key of a sequence of many clips beside JSON.stringify of the same data
// (the tracks, clips, used assets, canvas and rate), the floor for any pass over it. Plain language
// and `performance` only, bundled for Node.
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { generateDocument } from '../../project/ui/model/documentFixtures.ts';
import { nestedContentKey, projectCanvas } from '../../editing/ui/sequences/model/nesting.ts';

export interface KeyBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly runs: number;
}

function medianMs(run: () => unknown, runs: number): number {
  const times: number[] = [];
  for (let index = 0; index < runs; index += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

export function runKeyBench({ clipCount, seed, runs }: KeyBenchOptions) {
  const project = normalizeProjectDocument(generateDocument(seed, clipCount));
  const used = new Set(project.clips.map((clip) => clip.assetId));
  const data = [
    project.tracks,
    project.clips,
    project.assets.filter((asset) => used.has(asset.id)).map((asset) => [asset.id, asset.path, '']),
    projectCanvas(project),
    project.fps,
  ];
  for (let index = 0; index < 5; index += 1) {
    nestedContentKey(project, 'seq_main');
    JSON.stringify(data);
  }
  // Alternated so that a busy machine weighs on both alike.
  let keyMs = 0;
  let stringifyMs = 0;
  for (let round = 0; round < 3; round += 1) {
    keyMs += medianMs(() => nestedContentKey(project, 'seq_main'), runs);
    stringifyMs += medianMs(() => JSON.stringify(data), runs);
  }
  return { clips: project.clips.length, keyMs: keyMs / 3, stringifyMs: stringifyMs / 3, key: nestedContentKey(project, 'seq_main') };
}
