// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../../app/ui/root/testing/mount.tsx';
import type { Asset } from '../../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { button, choose, click, named } from '../../../../editors/testing/fields.ts';
import { cardClip, studioPanelProps } from '../../testing/studioPanelProps.ts';
import { TextSoundPanel } from './TextSoundPanel.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const bell = { id: 'bell', type: 'audio', name: '鈴聲.wav', path: '/s/bell.wav' } as Asset;

async function panel(clip: Clip, assets: readonly Asset[] = []) {
  const played: [string, number][] = [];
  const { props, reports } = studioPanelProps(clip, { assets: [...assets] });
  const mounted = await mount(<TextSoundPanel {...props} preview={(id, volume) => void played.push([id, volume])} />);
  return { root: mounted.container, reports, played };
}

const switchBox = (root: HTMLElement) => root.querySelector<HTMLInputElement>('.studio-sound-switch input')!;

describe('TextSoundPanel', () => {
  it('switching on fills the defaults, switching off keeps the record with enabled false', async () => {
    const off = await panel(cardClip());
    expect(off.root.textContent).not.toContain('內建音效');
    click(switchBox(off.root));
    expect(off.reports.clips[0].textSound).toEqual({ enabled: true, source: 'builtin', soundId: 'pop', volume: 0.8, mode: 'start' });

    const on = await panel(cardClip({ textSound: { enabled: true, soundId: 'ding', volume: 0.5, mode: 'perChar', offsetSeconds: 0.3 } }));
    click(switchBox(on.root));
    expect(on.reports.clips[0].textSound).toEqual({ enabled: false, source: 'builtin', soundId: 'ding', volume: 0.5, mode: 'perChar', offsetSeconds: 0.3 });
  });

  it('choosing a built-in sound selects it instead of a project file and plays it', async () => {
    const { root, reports, played } = await panel(cardClip({ textSound: { enabled: true, source: 'asset', assetId: 'bell', volume: 0.4, mode: 'start' } }), [bell]);
    const ding = button(root, '叮');
    expect(ding.title).toBe('清脆的提示音（按一下選用並試聽）');
    click(ding);
    expect(reports.clips[0].textSound).toEqual({ enabled: true, source: 'builtin', soundId: 'ding', volume: 0.4, mode: 'start' });
    expect(played).toEqual([['ding', 0.4]]);
    // A project file sound has nothing to preview.
    expect(root.textContent).not.toContain('▶ 試聽');
  });

  it('offers the project audio files, and the empty choice goes back to the default built-in sound', async () => {
    const { root, reports } = await panel(cardClip({ textSound: { enabled: true, soundId: 'ding', volume: 1, mode: 'start' } }), [bell]);
    const menu = named<HTMLSelectElement>(root, '或用專案裡的音檔');
    expect(Array.from(menu.options).map((option) => option.textContent)).toEqual(['（不用，改用上面的內建音效）', '鈴聲.wav']);
    choose(menu, 'bell');
    expect(reports.clips[0].textSound).toEqual({ enabled: true, source: 'asset', assetId: 'bell', volume: 1, mode: 'start' });

    const asset = await panel(cardClip({ textSound: { enabled: true, source: 'asset', assetId: 'bell', volume: 1, mode: 'start' } }), [bell]);
    choose(named<HTMLSelectElement>(asset.root, '或用專案裡的音檔'), '');
    expect(asset.reports.clips[0].textSound).toMatchObject({ source: 'builtin', soundId: 'pop' });
  });

  it('without audio files says how to get one; per character tells the hit count', async () => {
    const { root } = await panel(cardClip({ text: '一二三', textSound: { enabled: true, soundId: 'tick', volume: 1, mode: 'perChar' } }));
    expect(root.textContent).toContain('想用自己的音效，先把音檔匯入專案，這裡就會出現。');
    expect(root.textContent).toContain('目前會響 3 下。');
  });

  it('stores the volume slider as a fraction and the offset in seconds, previewing at the stored volume', async () => {
    const { root, reports, played } = await panel(cardClip({ textSound: { enabled: true, soundId: 'boing', volume: 0.25, mode: 'start' } }));
    const slider = named(root, '音量滑桿');
    expect(slider.value).toBe('25');
    choose(slider as unknown as HTMLSelectElement, '60');
    expect(reports.clips.at(-1)?.textSound).toMatchObject({ volume: 0.6 });
    choose(named(root, '提早／延後（秒）滑桿') as unknown as HTMLSelectElement, '-0.5');
    expect(reports.clips.at(-1)?.textSound).toMatchObject({ offsetSeconds: -0.5 });
    click(button(root, '▶ 試聽'));
    expect(played).toEqual([['boing', 0.25]]);
  });
});
