// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import { clipAudioPlugins, makeAudioPlugin, setClipAudioPlugin, type AudioPluginInstance } from '../../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { AppliedPluginsList } from './AppliedPluginsList.tsx';
import { DuckCurveEditor } from './DuckCurveEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

// A 10 s music clip (300 frames at 30 fps) ducked by 12 dB between frames 100 and 200.
const music: Clip = { id: 'm', assetId: 'a', trackId: 'a2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: 'music', source: 'user' };
const duck = (points: readonly (readonly [number, number])[]) => makeAudioPlugin('korvel.audio.duck', { points, anchorSourceInFrame: 0, anchorSpeed: 1 });
const ducked = duck([
  [0, 0],
  [100, -12],
  [200, -12],
  [300, 0],
]);

async function editor(plugin: AudioPluginInstance) {
  const stored: AudioPluginInstance[] = [];
  const mounted = await mount(<DuckCurveEditor plugin={plugin} clip={music} fps={30} onChange={(next) => stored.push(next)} />);
  const svg = mounted.container.querySelector('svg')!;
  svg.getBoundingClientRect = () => ({ left: 0, top: 0, width: 600, height: 180, right: 600, bottom: 180, x: 0, y: 0, toJSON: () => ({}) });
  return { mounted, svg, stored, point: (index: number) => mounted.container.querySelector(`circle[data-index="${index}"]`)! };
}

const pointer = (target: Element, type: string, x: number, y: number) =>
  act(async () => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, pointerId: 1, button: 0 }));
  });
const key = (target: Element, name: string) =>
  act(async () => {
    target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, key: name }));
  });
const button = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text)!;

it('moves a dragged point only past 3 px, stores it once at release and never past its neighbours', async () => {
  const { svg, stored, point } = await editor(ducked);
  // Point 1 (frame 100, −12 dB) sits at x 18 + 100/300·564 = 206, y 18 + 12/18·144 = 114.
  expect([point(1).getAttribute('cx'), point(1).getAttribute('cy')]).toEqual(['206', '114']);
  await pointer(point(1), 'pointerdown', 206, 114);
  await pointer(svg, 'pointermove', 208, 114);
  await pointer(svg, 'pointerup', 208, 114);
  expect(stored).toEqual([]);

  await pointer(point(1), 'pointerdown', 206, 114);
  await pointer(svg, 'pointermove', 262.4, 114);
  await pointer(svg, 'pointermove', 500, 162);
  expect(stored).toEqual([]);
  await pointer(svg, 'pointerup', 500, 162);
  expect(stored).toHaveLength(1);
  const [frame, db] = stored[0]!.points[1]!;
  expect(frame).toBeLessThan(200);
  expect(frame).toBeGreaterThan(199);
  expect(db).toBe(-18);

  await pointer(point(2), 'pointerdown', 394, 114);
  await pointer(svg, 'pointermove', 450, 114);
  await pointer(svg, 'pointercancel', 450, 114);
  expect(stored).toHaveLength(1);
  expect(point(2).getAttribute('cx')).toBe('394');
});

it('moves a focused point by the arrow keys, removes it with Delete, and keeps at least two points', async () => {
  const { mounted, stored, point } = await editor(ducked);
  await act(async () => (point(2) as SVGElement).focus());
  await key(point(2), 'ArrowRight');
  await key(point(2), 'ArrowDown');
  await key(point(2), 'Delete');
  expect(stored.map((plugin) => plugin.points)).toEqual([
    [
      [0, 0],
      [100, -12],
      [201, -12],
      [300, 0],
    ],
    [
      [0, 0],
      [100, -12],
      [200, -13],
      [300, 0],
    ],
    [
      [0, 0],
      [100, -12],
      [300, 0],
    ],
  ]);
  await act(async () => button(mounted.container, '在中間新增控制點').dispatchEvent(new MouseEvent('click', { bubbles: true })));
  expect(stored[3]!.points).toContainEqual([150, -12]);

  const pair = await editor(
    duck([
      [0, -6],
      [300, 0],
    ]),
  );
  await act(async () => (pair.point(0) as SVGElement).focus());
  await key(pair.point(0), 'Delete');
  expect(pair.stored).toEqual([]);
  expect(button(pair.mounted.container, '移除控制點').disabled).toBe(true);
});

it('lists the stored plug-ins with their summaries, and switches one off or removes it as one edit each', async () => {
  let clip = setClipAudioPlugin(setClipAudioPlugin(music, makeAudioPlugin('korvel.audio.tone', { tone: { low: 3, mid: -1, high: 0, compress: 35 } })), ducked);
  const edits: Clip[] = [];
  const mounted = await mount(
    <AppliedPluginsList
      clip={clip}
      fps={30}
      locked={false}
      onStore={(change) => {
        clip = change(clip);
        edits.push(clip);
      }}
    />,
  );
  const tone = mounted.container.querySelector('[data-plugin-id="korvel.audio.tone"]')!;
  expect(tone.textContent).toContain('低音 +3.0 · 中音 -1.0 · 高音 +0.0 dB · 壓縮 35%');
  expect(mounted.container.querySelector('[data-plugin-id="korvel.audio.duck"]')!.textContent).toContain('調整避讓曲線');
  await act(async () => (tone.querySelector('input[type="checkbox"]') as HTMLInputElement).click());
  expect(clipAudioPlugins(edits[0]!).find((plugin) => plugin.id === 'korvel.audio.tone')?.enabled).toBe(false);
  await act(async () => button(tone as HTMLElement, '移除').click());
  expect(clipAudioPlugins(edits[1]!).map((plugin) => plugin.id)).toEqual(['korvel.audio.duck']);
});
