// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { projectStyleLibraryItems } from '../../../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { buildStyleLibraryItems, type StyleLibraryItem } from '../../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { normalizeTextPack } from '../../../../../pages/ui/textPacks/textPack.ts';
import { QUICK_BAR_COLLAPSED_KEY } from '../../model/textMotionPresets.ts';
import { itemsOfTab, TextQuickBar } from './TextQuickBar.tsx';
import { scenePickerPlacement } from './SceneEffectPicker.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  localStorage.clear();
});

const baseClip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 't1',
    assetId: 'a',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: '標題',
    text: '泡芙餓了麼',
    source: {},
    ...extra,
  }) as Clip;

// The bar around a clip that takes its own updates, as the document would.
async function mountBar(initial: Clip) {
  let clip = initial;
  const updates: string[] = [];
  const render = () => (
    <TextQuickBar
      clip={clip}
      styleItems={[]}
      onApplyStyle={() => undefined}
      onPreviewStyle={() => undefined}
      onUpdateClip={(next, description) => {
        clip = next;
        updates.push(description);
      }}
      docked
    />
  );
  mounted = await mount(render());
  const click = async (element: Element | undefined) => {
    if (!element) throw new Error('missing button');
    await act(async () => (element as HTMLElement).click());
    await mounted!.rerender(render());
  };
  const row = (slot: string) => mounted!.container.querySelector(`[data-slot="${slot}"]`)!;
  const button = (scope: Element, text: string) => [...scope.querySelectorAll('button')].find((candidate) => candidate.textContent === text);
  await click(button(mounted.container, '動作'));
  return { clip: () => clip, updates, row, button, click };
}

it('a mode picked while the slot is off changes nothing until a preset comes by word', async () => {
  const bar = await mountBar(baseClip());
  await bar.click(bar.button(bar.row('enter'), '逐詞'));
  expect(bar.updates).toEqual([]);
  await bar.click(bar.button(bar.row('enter'), '彈出'));
  expect(bar.updates).toEqual(['出現「彈出」']);
  expect(bar.clip().enterAnimation).toMatchObject({ enabled: true, type: 'popIn', unit: 'word' });
  expect(bar.row('enter').querySelector('[aria-checked="true"]')?.textContent).toBe('逐詞');
});

it('shows a by-line backward slot with extra buttons, and 無 removes a by-character exit', async () => {
  const bar = await mountBar(
    baseClip({
      enterAnimation: { enabled: true, type: 'fadeIn', unit: 'line', order: 'backward' },
      exitAnimation: { enabled: true, type: 'popOut', unit: 'char', stagger: 0 },
    }),
  );
  expect(bar.button(bar.row('enter'), '逐行')?.getAttribute('aria-checked')).toBe('true');
  expect(bar.button(bar.row('enter'), '從右到左')?.getAttribute('aria-checked')).toBe('true');
  expect(bar.button(bar.row('exit'), '單字')?.getAttribute('aria-checked')).toBe('true');
  await bar.click(bar.button(bar.row('exit'), '逐字'));
  expect(bar.clip().exitAnimation).toMatchObject({ unit: 'char' });
  expect((bar.clip().exitAnimation as { stagger?: number }).stagger).toBeUndefined();
  await bar.click(bar.button(bar.row('enter'), '順序'));
  expect((bar.clip().enterAnimation as { order?: string }).order).toBeUndefined();
  await bar.click(bar.button(bar.row('exit'), '無'));
  expect(bar.clip().exitAnimation).toBeUndefined();
  expect(bar.updates.at(-1)).toBe('尾巴：無');
});

it('folds to one button and remembers it', async () => {
  const bar = await mountBar(baseClip());
  await bar.click(bar.button(mounted!.container, '收合'));
  expect(localStorage.getItem(QUICK_BAR_COLLAPSED_KEY)).toBe('1');
  expect(mounted!.container.textContent).toBe('✦ 快速樣式 / 動作');
});

// The default library's built-in styles, one style of the user's own and a pack filed under neon.
const builtIn = projectStyleLibraryItems(createNewProject(new Date(0)), []);
const [mine, neonPack] = buildStyleLibraryItems({
  captionTemplates: [],
  stylePresets: [
    {
      presetId: 'text_style_mine',
      presetName: '我的黃字',
      style: normalizeTextStyle({ fontSize: 80, color: '#ffee00' }),
      preview: { sampleText: '', summary: [] },
      catalog: { categoryId: 'legacy-neon' },
    },
  ],
  packs: [normalizeTextPack({ schemaVersion: 1, id: 'neon-pack', name: '霓虹包', tags: ['legacy-neon'], payload: { style: {} } })],
});

describe('the style strip', () => {
  it('lists built-in styles under their family only, the user’s own only under 我的樣式, and packs nowhere', () => {
    const items = [...builtIn, mine, neonPack];
    const neon = itemsOfTab(items, 'neon').map((item) => item.name);
    expect(neon).toContain('POP·霓虹藍');
    expect(neon).not.toContain('我的黃字');
    expect(neon).not.toContain('霓虹包');
    for (const tab of ['title', 'emphasis', 'variety', 'scene', 'label', 'sub'] as const) {
      expect(itemsOfTab(items, tab).map((item) => item.name)).not.toContain('POP·霓虹藍');
      expect(itemsOfTab(items, tab).length).toBeGreaterThan(0);
    }
    expect(itemsOfTab(items, 'mine')).toEqual([mine]);
    expect(itemsOfTab(builtIn, 'mine')).toEqual([]);
  });

  async function mountStrip(items: readonly StyleLibraryItem[], selectedTextRange?: { start: number; end: number }) {
    const events: string[] = [];
    mounted = await mount(
      <TextQuickBar
        clip={baseClip()}
        {...(selectedTextRange ? { selectedTextRange } : {})}
        styleItems={items}
        onApplyStyle={(item) => events.push(`apply ${item.name}`)}
        onPreviewStyle={(item) => events.push(item ? `preview ${item.name}` : 'preview off')}
        onUpdateClip={() => undefined}
        docked={false}
      />,
    );
    const chips = () => [...mounted!.container.querySelectorAll<HTMLButtonElement>('.text-quick-bar-item')];
    return { events, chips };
  }

  it('opens on 標題 without own styles, with a swatch chip per style named without POP·, and previews, clears and applies', async () => {
    const { events, chips } = await mountStrip(builtIn);
    const pressed = () => mounted!.container.querySelector('.quick-motion-chip[aria-pressed="true"]')?.textContent;
    expect(pressed()).toBe('標題');
    await act(async () => [...mounted!.container.querySelectorAll<HTMLButtonElement>('.quick-motion-chip')].find((b) => b.textContent === '霓虹')!.click());
    const chip = chips().find((candidate) => candidate.title === 'POP·霓虹藍（套用到整段）')!;
    expect(chip.querySelector('.text-quick-bar-item-name')?.textContent).toBe('霓虹藍');
    const swatch = chip.querySelector<HTMLElement>('.text-style-swatch')!;
    expect([swatch.style.width, swatch.style.height]).toEqual(['110px', '50px']);
    expect(swatch.querySelector('.text-overlay')).not.toBeNull();
    await act(async () => {
      chip.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      chip.focus();
      chip.blur();
      chip.click();
      mounted!.container.querySelector('[role="toolbar"]')!.dispatchEvent(new MouseEvent('mouseout', { bubbles: true }));
    });
    expect(events).toEqual(['preview POP·霓虹藍', 'preview POP·霓虹藍', 'preview off', 'apply POP·霓虹藍', 'preview off']);
  });

  it('opens on 我的樣式 when the user has a style, names the highlighted characters, and says how to save one when there is none', async () => {
    const own = await mountStrip([...builtIn, mine], { start: 2, end: 4 });
    expect(mounted!.container.querySelector('.quick-motion-chip[aria-pressed="true"]')?.textContent).toBe('我的樣式');
    expect(mounted!.container.querySelector('.text-quick-bar-target')?.textContent).toBe('套用到選取的「餓了」');
    expect(own.chips().map((chip) => chip.title)).toEqual(['我的黃字（套用到「餓了」）']);
    expect(own.chips()[0].querySelector('.text-style-swatch')?.getAttribute('aria-label')).toBe('今天出發');
    await mounted!.unmount();
    const none = await mountStrip(builtIn);
    await act(async () => [...mounted!.container.querySelectorAll<HTMLButtonElement>('.quick-motion-chip')].find((b) => b.textContent === '我的樣式')!.click());
    expect(none.chips()).toEqual([]);
    expect(mounted!.container.querySelector('.text-quick-bar-styles .panel-empty-hint')?.textContent).toBe(
      '還沒有「我的樣式」。在字卡工作室上方的樣式列按「＋ 存目前樣式」就會存一個（所有專案共用）。',
    );
  });
});

it.each([
  ['room above', { top: 600, bottom: 630, left: 400, width: 100 }, { width: 560, left: 170, bottom: 408, maxHeight: 576 }],
  ['little room above, more below', { top: 100, bottom: 130, left: 0, width: 40 }, { width: 560, left: 8, top: 138, maxHeight: 854 }],
  ['no button', undefined, { width: 560, left: 220, bottom: 80 }],
])('places the scene picker with %s', (_name, anchor, expected) => {
  expect(scenePickerPlacement(anchor, { width: 1000, height: 1000 })).toEqual(expected);
});
