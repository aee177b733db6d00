// The effect panels' controls mounted on a blank page for the browser test: a colour wheel and a
// pad that keep their pair as the panel does, and report every change on `korvelEffectScene.changes`.
import { createElement, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { setLocalServiceToken } from '../../pages/ground/bridge/localService.ts';
import { LutPicker } from '../../preview/ui/plugins/components/NativeEffectControls/LutPicker.tsx';
import { ColourPadControl, ColourWheelControl } from '../../preview/ui/plugins/components/NativeEffectControls/ColourPairControls.tsx';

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
