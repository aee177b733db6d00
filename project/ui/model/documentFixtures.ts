// Generated project documents for property tests and benchmarks: deterministic (seeded), with the
// awkward values stored files really contain (wrong types, NaN, out-of-range numbers, unknown keys).

/** A small seeded generator (mulberry32), so a failing case can be replayed from its seed. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type Random = () => number;

function pick<T>(random: Random, values: readonly T[]): T {
  return values[Math.floor(random() * values.length)];
}

const ODD_NUMBERS: readonly unknown[] = [Number.NaN, -5, 0, 0.5, 1.0004, 7, '12', null, undefined, 1e9, -0.4];

function number(random: Random, min: number, max: number): unknown {
  return random() < 0.15 ? pick(random, ODD_NUMBERS) : min + random() * (max - min);
}

function maybe<T>(random: Random, probability: number, make: () => T): T | undefined {
  return random() < probability ? make() : undefined;
}

function compact(record: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined));
}

function generatedClip(random: Random, index: number, assetCount: number): Record<string, unknown> {
  return compact({
    id: random() < 0.9 ? `clip_g${index}` : pick(random, ['', '  ', undefined]),
    assetId: random() < 0.9 ? `asset_g${Math.floor(random() * Math.max(1, assetCount))}` : pick(random, ['', 'gone']),
    trackId: pick(random, ['v1', 'v2', 'a1', 'a2', 'zz', undefined]),
    timelineStartFrame: number(random, 0, 5000),
    sourceInFrame: number(random, 0, 200),
    sourceOutFrame: number(random, 0, 400),
    timelineDurationFrames: maybe(random, 0.2, () => number(random, 0, 400)),
    speed: maybe(random, 0.3, () => number(random, 0, 6)),
    label: maybe(random, 0.5, () => pick(random, ['Intro', ' ', 42])),
    text: maybe(random, 0.15, () => pick(random, ['標題', '', ' '])),
    source: pick(random, ['user', 'ai', 'robot', undefined]),
    transform: maybe(random, 0.3, () =>
      compact({ scale: number(random, 0, 12), rotation: number(random, -400, 400), stretchX: maybe(random, 0.5, () => number(random, 0, 6)) }),
    ),
    motion: maybe(random, 0.2, () => [
      {
        frameOffset: number(random, -3, 50),
        easing: pick(random, ['linear', 'bounce', 'hold']),
        transform: { scale: number(random, 0, 3) },
        matte: maybe(random, 0.3, () => ({ kind: pick(random, ['shape', 'pen', 'x']), widthPercent: number(random, 0, 120), points: [{ id: 'p' }, { id: 'p' }] })),
      },
    ]),
    transition: maybe(random, 0.2, () => ({
      type: pick(random, ['dissolve', 'bad type', 'push']),
      durationFrames: number(random, 0, 600),
      alignment: pick(random, ['custom', 'auto', 'x']),
      beforeFrames: number(random, -5, 20),
      params: { ok: 1, '2x': 2 },
    })),
    trackMatte: maybe(random, 0.1, () => ({ sourceClipId: pick(random, ['clip_g0', '', ' x ']), channel: pick(random, ['luma', 'other']) })),
    video: maybe(random, 0.15, () => ({
      blendMode: pick(random, ['normal', 'screen', 'weird']),
      effects: [
        { type: 'curves', channels: { rgb: [{ x: 0.5, y: 2 }] } },
        { type: 'plugin', pluginId: pick(random, ['', 'glow']) },
      ],
    })),
    textStyle: maybe(random, 0.1, () => ({
      fontSize: number(random, 0, 3000),
      fontWeight: pick(random, [700, 'bold', '500']),
      strokes: [{ order: 2.6, offsetX: '5' }],
      glow: { colors: ['#ff0000', '#00ff00'], stops: [80, 20] },
    })),
    clipAnimation: maybe(random, 0.1, () => ({ enter: { kind: pick(random, ['fade', 'nope']), seconds: number(random, 0, 20) } })),
    customNote: maybe(random, 0.2, () => ({ kept: true })),
  });
}

/** A stored-looking document with the given number of clips. */
export function generateDocument(seed: number, clipCount: number): Record<string, unknown> {
  const random = seededRandom(seed);
  const assetCount = Math.max(1, Math.round(clipCount / 4));
  const assets = Array.from({ length: assetCount }, (_, index) =>
    compact({
      id: `asset_g${index}`,
      type: pick(random, ['video', 'audio', 'image', 'generated', undefined]),
      generatedKind: maybe(random, 0.3, () => pick(random, ['text', 'image', 'music'])),
      name: maybe(random, 0.8, () => `素材 ${index}`),
      path: maybe(random, 0.8, () => `/media/${index}.mp4`),
      durationFrames: number(random, 0, 600),
      durationSeconds: maybe(random, 0.5, () => number(random, 0, 30)),
      fps: maybe(random, 0.5, () => pick(random, [24, 25, 29.97, 0, 'x'])),
      audioStreams: maybe(random, 0.5, () => [{ channels: 2 }]),
      probeExtra: maybe(random, 0.2, () => 'kept'),
    }),
  );
  const clips = Array.from({ length: clipCount }, (_, index) => generatedClip(random, index, assetCount));
  return compact({
    id: maybe(random, 0.9, () => `project_${seed}`),
    name: maybe(random, 0.7, () => '測試專案'),
    fps: pick(random, [30, 25, 29.97, '25', 0, undefined]),
    tracks: pick(random, [
      undefined,
      {},
      [{ id: 'v2' }],
      [
        { id: 'v1', locked: true },
        { id: 'a2', type: 'audio', solo: 'yes' },
        { id: 'v2', type: 'video', targeted: true },
      ],
    ]),
    assets,
    clips,
    markers: pick(random, [[], undefined, 'x', [{ id: 'marker_1', frame: 3 }]]),
    sequences: pick(random, [
      undefined,
      [],
      [
        { id: 'a', name: '序列 1' },
        { id: 'a', name: ' ', clips: [generatedClip(random, 9999, assetCount)], tracks: [{ id: 'v3' }] },
      ],
    ]),
    activeSequenceId: maybe(random, 0.5, () => pick(random, ['a', 'a_1', 'missing'])),
    aiConnection: pick(random, [undefined, { providerId: 'codex' }, { providerId: 'codex', userChosen: true }, 'x']),
    softwareSettings: pick(random, [
      undefined,
      { autosave: { intervalSeconds: 2 }, cache: { maxSizeGb: 12.345 }, playback: { previewZoomPercent: 'fit', volume: 3 }, extra: 1 },
      { transcription: { providerId: 'sensevoice_small', model: ' ' }, aiGuidance: { presets: [{ content: 5 }], selectedPresetId: 'x' } },
    ]),
    renderJobs: pick(random, [undefined, [], [{ id: 'render_job_1', createdAt: '2026-01-01' }]]),
    unknownRootKey: maybe(random, 0.5, () => ({ nested: [1, 2, 3] })),
  });
}
