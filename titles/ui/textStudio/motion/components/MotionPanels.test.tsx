// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { studioCard } from '../../timeline/testing/studioCard.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { createTextMotionPreset, EMPTY_TEXT_PRESET_LIBRARY, type TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { button, choose, click, named, typeAndLeave } from '../../../editors/testing/fields.ts';
import { MotionControls } from './MotionControls.tsx';
import { MotionLibraryPanel } from './MotionLibraryPanel.tsx';
import { MotionSlotPresets } from './MotionSlotPresets.tsx';
import { TextAnimationEditor } from './TextAnimationEditor.tsx';
import { normalizeExitAnimation, type TextExitAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { STUDIO_EXIT_TYPES } from '../model/motionTypes.ts';

afterEach(() => {
  document.body.innerHTML = '';
});

const card = (extra: Record<string, unknown> = {}): Clip => studioCard({ timelineStartFrame: 100, ...extra });

const chip = (root: HTMLElement, label: string): HTMLButtonElement => {
  const found = Array.from(root.querySelectorAll<HTMLButtonElement>('.motion-demo-chip')).find(
    (entry) => entry.querySelector('.motion-demo-chip-label')?.textContent === label,
  );
  if (!found) throw new Error(`no chip ${label}`);
  return found;
};

async function slotPresets(clip: Clip, library: TextPresetLibrary = EMPTY_TEXT_PRESET_LIBRARY) {
  const applied: Clip[] = [];
  const libraries: TextPresetLibrary[] = [];
  const mounted = await mount(
    <MotionSlotPresets slot="enter" clip={clip} library={library} onApply={(next) => applied.push(next)} onLibraryChange={(next) => libraries.push(next)} />,
  );
  return { ...mounted, root: mounted.container, applied, libraries };
}

describe('MotionSlotPresets', () => {
  it('marks the chip of the current type active and applies another with the slot units kept', async () => {
    const { root, applied } = await slotPresets(card({ enterAnimation: { enabled: true, type: 'popIn', unit: 'char' } }));
    expect(chip(root, '彈出').getAttribute('aria-pressed')).toBe('true');
    expect(chip(root, '淡入').getAttribute('aria-pressed')).toBe('false');
    expect(chip(root, '無・直接出現').title).toBe('不要入場動畫，字一開始就在畫面上');
    click(chip(root, '掉落彈跳'));
    expect(applied.at(-1)?.enterAnimation).toMatchObject({ enabled: true, type: 'dropIn', unit: 'char' });
  });

  it('a unit choice made while the slot is off goes with the next chip', async () => {
    const { root, applied } = await slotPresets(card());
    expect(chip(root, '無・直接出現').getAttribute('aria-pressed')).toBe('true');
    expect(root.querySelector('[aria-label="我的入場預設名稱"]')).toBeNull();
    click(button(root, '逐詞'));
    expect(applied).toEqual([]);
    click(chip(root, '彈出'));
    expect(applied.at(-1)?.enterAnimation).toMatchObject({ type: 'popIn', unit: 'word' });
  });

  it('saves the slot under the typed name; compact mode lists plain buttons with hints', async () => {
    const clip = card({ enterAnimation: { enabled: true, type: 'popIn' } });
    const { root, libraries } = await slotPresets(clip);
    typeAndLeave(named(root, '我的入場預設名稱'), '我的彈出');
    click(button(root, '存'));
    expect(libraries.at(-1)?.textMotions.map((preset) => preset.presetName)).toEqual(['我的彈出']);

    const lib = { ...EMPTY_TEXT_PRESET_LIBRARY, textMotions: [createTextMotionPreset('存過的', { enabled: true, type: 'spinIn' }, {})] };
    const applied: Clip[] = [];
    const compact = await mount(
      <MotionSlotPresets slot="enter" compact clip={clip} library={lib} onApply={(next) => applied.push(next)} onLibraryChange={() => undefined} />,
    );
    const items = Array.from(compact.container.querySelectorAll('[role="menuitem"]'));
    expect(items.slice(0, 3).map((item) => item.textContent)).toEqual(['無・直接出現', '存過的', '淡入']);
    click(items[1]);
    expect(applied.at(-1)?.enterAnimation).toMatchObject({ type: 'spinIn' });
  });
});

describe('TextAnimationEditor', () => {
  it('an exit switched to 指定開始時間 starts at 0; a typed start past the slider stays', async () => {
    const changes: TextExitAnimation[] = [];
    const exit = normalizeExitAnimation({ enabled: true, duration: 0.4 });
    const { container } = await mount(
      <TextAnimationEditor kind="exit" label="出場" animation={exit} options={STUDIO_EXIT_TYPES} tuningOnly clipSeconds={3} onChange={(next) => changes.push(next)} />,
    );
    choose(named<HTMLSelectElement>(container, '出場時間錨點'), 'absolute');
    typeAndLeave(named(container, '開始時間數值'), '12');
    expect(changes).toMatchObject([
      { startMode: 'absolute', startOffset: 0 },
      { startMode: 'absolute', startOffset: 12 },
    ]);
  });

  it('tuning an animation that is off asks for a choice first', async () => {
    const { container } = await mount(
      <TextAnimationEditor kind="exit" label="出場" animation={normalizeExitAnimation({})} options={STUDIO_EXIT_TYPES} tuningOnly onChange={() => undefined} />,
    );
    expect(container.textContent).toBe('先在上面選一個動作，這裡就能細調時間和速度。');
  });
});

describe('MotionControls', () => {
  it('adds a text keyframe at the playhead once, and batch edits reach every selected clip', async () => {
    const updates: Clip[] = [];
    const batches: (readonly Clip[])[] = [];
    const clip = card({ textStyle: { fontSize: 72 }, enterAnimation: { enabled: true, type: 'fadeIn' } });
    const render = (current: Clip, batchClips: readonly Clip[]) => (
      <MotionControls
        clip={current}
        playhead={130}
        fps={30}
        library={EMPTY_TEXT_PRESET_LIBRARY}
        batchClips={batchClips}
        showDynamicCaption={false}
        onUpdateClip={(next) => updates.push(next)}
        onUpdateClips={(next) => batches.push(next)}
      />
    );
    const mounted = await mount(render(clip, []));
    click(button(mounted.container, '加目前文字點'));
    await mounted.rerender(render(updates[0], []));
    click(button(mounted.container, '加目前文字點'));
    expect(updates[1].motion).toHaveLength(1);
    expect(updates[1].motion![0]).toMatchObject({ frameOffset: 30, textStyle: { fontSize: 72 } });
    expect(mounted.container.textContent).toContain('size 72 / x 50% / y 82% / width 82% / align center');

    const other = card({ id: 'c2' });
    await mounted.rerender(render(clip, [clip, other]));
    const clears = Array.from(mounted.container.querySelectorAll('button')).filter((entry) => entry.textContent === '清除文字動作');
    click(clears[0]);
    expect(batches.at(-1)?.map((entry) => [entry.id, 'enterAnimation' in entry])).toEqual([
      ['c1', false],
      ['c2', false],
    ]);
  });
});

describe('MotionLibraryPanel', () => {
  it('splits built-in and own motions, applies a card enter and exit together, and saves the card motion', async () => {
    const builtIn = { ...createTextMotionPreset('內建彈跳', { enabled: true, type: 'bounceIn' }, { enabled: true, type: 'popOut' }), presetId: 'korvel4k_bounce' };
    const library = { ...EMPTY_TEXT_PRESET_LIBRARY, textMotions: [builtIn] };
    const updates: Clip[] = [];
    const libraries: TextPresetLibrary[] = [];
    const clip = card({ enterAnimation: { enabled: true, type: 'fadeIn' } });
    const panel = { clip, cardClip: clip, library, onUpdateClip: (next: Clip) => updates.push(next), onLibraryChange: (next: TextPresetLibrary) => libraries.push(next) };
    const { container } = await mount(<MotionLibraryPanel {...(panel as unknown as Parameters<typeof MotionLibraryPanel>[0])} />);
    expect(container.textContent).toContain('內建組合（1）');
    expect(container.textContent).toContain('我的動作（0）還沒有存過動作。');
    click(button(container, '套用'));
    expect(updates.at(-1)).toMatchObject({ enterAnimation: { enabled: true, type: 'bounceIn' }, exitAnimation: { enabled: true, type: 'popOut' } });
    click(button(container, '存'));
    const saved = libraries.at(-1)!.textMotions.at(-1)!;
    expect([saved.presetName, saved.enterAnimation.type, saved.preview.sampleText]).toEqual(['我的動作 2', 'fadeIn', '你好']);
  });
});
