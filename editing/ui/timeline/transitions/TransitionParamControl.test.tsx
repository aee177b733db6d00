// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import type { ClipTransition } from '../../../../project/ui/model/clipParts';
import { newTrack } from '../../../../project/ui/model/tracks';
import { assetMediaFrames, resolveTransitions, type TransitionProject } from '../../../../project/ui/model/transitionPairing';
import type { TransitionEntry } from '../../../../preview/ui/plugins/transitionCatalogue';
import { fixtureVideo, videoClip } from '../commands/commandFixture';
import { TransitionMenu } from './TransitionMenu';

afterEach(() => {
  document.body.innerHTML = '';
  localStorage.clear();
});

const wipe: TransitionEntry = {
  id: 'wipe',
  name: '擦除',
  ok: true,
  params: [
    { key: 'direction', type: 'direction', label: '方向', default: 'left' },
    { key: 'softness', type: 'number', label: '邊緣柔和', default: 0.15, min: 0, max: 0.5 },
    { key: 'glow', type: 'bool', label: '發光' },
    { key: 'shape', type: 'select', options: ['line', { value: 'star', label: '星形' }] },
    { key: 'tint', type: 'color' },
  ],
};

async function menu(transition: ClipTransition) {
  const project: TransitionProject = {
    fps: 30,
    tracks: [newTrack('v1')],
    assets: [fixtureVideo],
    clips: [videoClip('a', 0, 100), videoClip('b', 100, 100, { transition })],
  };
  const [placement] = resolveTransitions(project, { mediaFramesOf: () => assetMediaFrames(fixtureVideo, 30) });
  const changes: (ClipTransition | undefined)[] = [];
  const mounted = await mount(
    <TransitionMenu
      anchor={new DOMRect(0, 0, 40, 10)}
      placement={placement}
      transition={transition}
      project={project}
      entries={[wipe]}
      fps={30}
      onClose={() => undefined}
      onChange={(next) => changes.push(next)}
    />,
  );
  return { root: mounted.container, changes };
}

describe('transition parameter controls', () => {
  it('shows the direction under the length and changes one key of params, keeping the others', async () => {
    const { root, changes } = await menu({ type: 'wipe', durationFrames: 15, params: { softness: 0.3 } });
    const group = root.querySelector('[role="group"][aria-label="方向"]')!;
    expect([...group.querySelectorAll('button')].map((button) => [button.textContent, button.getAttribute('aria-pressed')])).toEqual([
      ['←', 'true'],
      ['→', 'false'],
      ['↑', 'false'],
      ['↓', 'false'],
    ]);
    // The other parameters wait in the closed advanced section.
    expect(root.querySelector('input[type="range"]')).toBeNull();
    await act(async () => group.querySelectorAll('button')[1].click());
    expect(changes).toEqual([{ type: 'wipe', durationFrames: 15, params: { softness: 0.3, direction: 'right' } }]);
  });

  it('puts slider, checkbox, drop-down and colour of the other parameters in the advanced section', async () => {
    const { root, changes } = await menu({ type: 'wipe', durationFrames: 15, params: { shape: 'star' } });
    const disclosure = [...root.querySelectorAll('button')].find((button) => button.textContent?.startsWith('進階'))!;
    await act(async () => disclosure.click());
    const slider = root.querySelector<HTMLInputElement>('input[type="range"]')!;
    expect([slider.min, slider.max, slider.step, slider.value]).toEqual(['0', '0.5', '0.005', '0.15']);
    expect(slider.closest('label')?.textContent).toContain('邊緣柔和0.15');
    expect(root.querySelector<HTMLSelectElement>('select')!.value).toBe('star');
    expect([...root.querySelectorAll('option')].map((option) => option.textContent)).toEqual(['line', '星形']);
    expect(root.querySelector<HTMLInputElement>('input[type="color"]')!.value).toBe('#000000');
    const check = [...root.querySelectorAll('label')].find((label) => label.textContent === '發光')!.querySelector('input')!;
    await act(async () => check.click());
    expect(changes.at(-1)?.params).toEqual({ shape: 'star', glow: true });
  });
});
