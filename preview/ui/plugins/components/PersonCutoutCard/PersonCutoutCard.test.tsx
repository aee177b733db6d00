// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { PersonCutoutEffect } from '../../../../../project/ui/model/clipVideo';
import { PersonCutoutCard, personMatteReady } from './PersonCutoutCard';

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = { id: 'c1', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 30, sourceOutFrame: 90, label: 'c1' } as unknown as Clip;
const cutout = (extra: Partial<PersonCutoutEffect> = {}): PersonCutoutEffect => ({
  type: 'personCutout',
  id: 'person-cutout',
  enabled: true,
  background: 'transparent',
  ...extra,
});
const matte = (sourceInFrame: number, sourceOutFrame: number) => ({ path: '/cache/matte.mov', sourceInFrame, sourceOutFrame });

describe('PersonCutoutCard', () => {
  it.each([
    ['no matte yet', undefined, false],
    ['a matte of exactly the clip range', matte(30, 90), true],
    ['a matte of a wider range', matte(0, 120), true],
    ['a matte that ends before the clip', matte(30, 89), false],
    ['a matte that starts after the clip', matte(31, 90), false],
  ])('%s: ready %s', (_name, made, want) => {
    expect(personMatteReady(clip, cutout(made ? { matte: made } : {}))).toBe(want);
  });

  it.each([
    ['off', cutout({ enabled: false }), '已關閉'],
    ['computing', cutout(), '背景計算中…'],
    ['ready', cutout({ matte: matte(30, 90) }), '已算好'],
  ])('a section titled 人物去背 with its state word when %s', async (_name, effect, word) => {
    const { container } = await mount(<PersonCutoutCard clip={{ ...clip, video: { effects: [effect] } } as Clip} effect={effect} onUpdateClip={() => {}} />);
    expect(container.querySelector('.exec-plugin-title')!.textContent).toBe(`▾ 人物去背 ${word}`);
  });

  it('inverts, un-inverts and removes the cutout, one clip update each', async () => {
    const curves = { type: 'curves', id: 'curves', enabled: true, channels: {} };
    const inverted = cutout({ inverted: true, matte: matte(30, 90) });
    const updates: Clip[] = [];
    const withCutout = (effect: PersonCutoutEffect) => ({ ...clip, video: { effects: [curves, effect] } }) as unknown as Clip;
    const plain = await mount(
      <PersonCutoutCard
        clip={withCutout(cutout())}
        effect={withCutout(cutout()).video!.effects[1] as PersonCutoutEffect}
        onUpdateClip={(next) => updates.push(next)}
        embedded
      />,
    );
    expect(plain.container.textContent).toContain('正在背景算出畫面裡的人');
    expect(plain.container.textContent).not.toContain('開啟');
    await act(async () => plain.container.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    const ready = withCutout(inverted);
    const shown = await mount(
      <PersonCutoutCard clip={ready} effect={ready.video!.effects[1] as PersonCutoutEffect} onUpdateClip={(next) => updates.push(next)} embedded />,
    );
    expect(shown.container.textContent).toContain('已經知道畫面裡的人在哪裡。');
    await act(async () => shown.container.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    await act(async () => [...shown.container.querySelectorAll('button')].find((button) => button.textContent === '移除這個外掛')!.click());
    expect(updates.map((next) => next.video?.effects)).toEqual([[curves, cutout({ inverted: true })], [curves, cutout({ matte: matte(30, 90) })], [curves]]);
  });
});
