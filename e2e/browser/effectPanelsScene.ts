// The effect panels' controls mounted on a blank page for the browser test: a colour wheel and a
// pad that keep their pair as the panel does, the LUT picker and the colour match, and report every
// change on `korvelEffectScene.changes`.
import { createElement, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { setLocalServiceToken } from '../../pages/ground/bridge/localService.ts';
import { LutPicker } from '../../preview/ui/plugins/components/NativeEffectControls/LutPicker.tsx';
import { ColourPadControl, ColourWheelControl } from '../../preview/ui/plugins/components/NativeEffectControls/ColourPairControls.tsx';
import { ColourMatchPanel, type ColourMatchContext } from '../../preview/ui/plugins/colourMatch/ColourMatchPanel.tsx';
import { MATCH_EFFECT_ID, MATCH_KEYS, type MatchProject, type MeasureCommands } from '../../preview/ui/plugins/colourMatch/colourMatch.ts';
import type { Clip } from '../../project/ui/model/clip.ts';

type Pair = readonly [number, number];

export const changes: { kind: string; pair: Pair; name?: string }[] = [];

function Host({ kind, start }: { kind: 'wheel' | 'pad'; start: Pair }) {
  const [value, setValue] = useState<Pair>(start);
  const onChange = (pair: [number, number]) => {
    changes.push({ kind, pair });
    setValue(pair);
  };
  return kind === 'wheel'
    ? createElement(ColourWheelControl, { label: '亮部', value, defaultValue: [0, 0], onChange })
    : createElement(ColourPadControl, { label: '色溫', value, defaultValue: [0, 0], onChange, xLabel: '色溫', yLabel: '色調' });
}

export function mountControls(wheelStart: Pair, padStart: Pair): void {
  for (const [kind, start] of [
    ['wheel', wheelStart],
    ['pad', padStart],
  ] as const) {
    const host = document.createElement('div');
    host.id = kind;
    document.body.append(host);
    createRoot(host).render(createElement(Host, { kind, start }));
  }
}

/** The LUT picker with the given files as the file dialog's answer; every value lands in `changes`. */
export function mountLutPicker(files: readonly string[], token: string): void {
  setLocalServiceToken(token);
  function LutHost() {
    const [value, setValue] = useState('');
    const onChange = (name: string) => {
      changes.push({ kind: 'lut', pair: [0, 0], name });
      setValue(name);
    };
    return createElement(LutPicker, { label: 'LUT', value, onChange, pickFiles: () => Promise.resolve([...files]) });
  }
  const host = document.createElement('div');
  host.id = 'lut';
  document.body.append(host);
  createRoot(host).render(createElement(LutHost));
}

/**
 * The colour match of a clip before a reference two frames long, measuring through stand-in commands
 * that answer every still with the same statistics; every decoded time lands in `changes`.
 */
export function mountColourMatch(): void {
  const clip = (id: string, start: number, length: number, label: string) =>
    ({ id, assetId: id, trackId: 'v1', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: length, label, source: 'user' }) as Clip;
  let project: MatchProject = {
    fps: 30,
    tracks: [{ id: 'v1', type: 'video', name: 'V1' }] as unknown as MatchProject['tracks'],
    assets: ['sea', 'dusk'].map((id) => ({ id, type: 'video', name: id, path: `/media/${id}.mp4`, fps: 30, durationFrames: 90 })),
    clips: [clip('sea', 0, 60, '海邊'), clip('dusk', 60, 2, '黃昏')],
  };
  const commands: MeasureCommands = {
    videoFrame: (args) => {
      changes.push({ kind: 'frame', pair: [args.sourceSeconds, 0], name: args.sourcePath });
      return Promise.resolve({ outputPath: `${args.sourcePath}-${args.sourceSeconds}.jpg` });
    },
    imageStats: () => Promise.resolve({ ok: true, count: 100, L: 0.5, a: 0, b: 0, sL: 0.1, sA: 0.02, sB: 0.02, nA: 0, nB: 0 }),
  };
  const params = MATCH_KEYS.map((key) => ({ key, type: 'number' as const, min: -1, max: 1, default: 0 }));
  const entry = { id: MATCH_EFFECT_ID, name: '統一', version: 1, ok: true, groups: [], params, presets: [] };
  function MatchHost() {
    const [, redraw] = useState(0);
    const context: ColourMatchContext = {
      project,
      getProject: () => project,
      onUpdateClips: (clips) => {
        const byId = new Map(clips.map((next) => [next.id, next]));
        project = { ...project, clips: project.clips.map((existing) => byId.get(existing.id) ?? existing) };
        redraw((count) => count + 1);
      },
      commands,
    };
    return createElement(ColourMatchPanel, { info: entry, clip: project.clips[0], context });
  }
  const host = document.createElement('div');
  host.id = 'match';
  document.body.append(host);
  createRoot(host).render(createElement(MatchHost));
}
