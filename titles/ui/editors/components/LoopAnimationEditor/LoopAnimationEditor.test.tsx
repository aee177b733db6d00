// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { TextLoopAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { button, choose, click, named } from '../../testing/fields.ts';
import { editUnitFields, motionUnitMode, motionUnitsFor, setSlotUnits, slotUnitsOf, withClipKey, type MotionUnits } from '../../model/motionEdits.ts';
import { AnimationUnitEditor } from '../AnimationUnitEditor/AnimationUnitEditor.tsx';
import { MotionUnitChooser } from '../MotionUnitChooser/MotionUnitChooser.tsx';
import { LoopAnimationEditor } from './LoopAnimationEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const enter = (extra: Record<string, unknown> = {}) => ({ enabled: true, type: 'fadeIn', duration: 0.4, ...extra });

describe('AnimationUnitEditor', () => {
  async function unitEditor(value: Record<string, unknown>, compact = false) {
    const changes: Record<string, unknown>[] = [];
    const mounted = await mount(<AnimationUnitEditor value={value} compact={compact} onChange={(next) => changes.push(next)} />);
    return { root: mounted.container, changes };
  }

  it('unchecking automatic spacing sets 0.06 s, checking it removes the stagger', async () => {
    const automatic = await unitEditor(enter({ unit: 'char' }));
    expect(automatic.root.textContent).toContain('自動');
    expect(named(automatic.root, '每個單位間隔（秒）').disabled).toBe(true);
    click(automatic.root.querySelector('input[type="checkbox"]')!);
    expect(automatic.changes.at(-1)).toEqual(enter({ unit: 'char', stagger: 0.06 }));
    document.body.innerHTML = '';
    const manual = await unitEditor(enter({ unit: 'word', stagger: 0.2, order: 'center' }));
    expect(manual.root.textContent).toContain('0.20 秒');
    click(manual.root.querySelector('input[type="checkbox"]')!);
    expect(manual.changes.at(-1)).toEqual(enter({ unit: 'word', order: 'center' }));
  });

  it('"整段" hides order and spacing and stores no unit fields', async () => {
    const { root, changes } = await unitEditor(enter({ unit: 'char', stagger: 0.1, order: 'random' }));
    expect(root.querySelector('select')).not.toBeNull();
    click(button(root, '整段'));
    expect(changes.at(-1)).toEqual(enter());
    const whole = await unitEditor(enter());
    expect(whole.root.querySelector('select')).toBeNull();
    expect(whole.root.querySelector('[aria-label="每個單位間隔（秒）"]')).toBeNull();
  });

  it('the order is written through the unit rules (forward is not stored) and compact shows only the unit', async () => {
    const { root, changes } = await unitEditor(enter({ unit: 'line', order: 'backward' }));
    choose(root.querySelector('select')!, 'forward');
    expect(changes.at(-1)).toEqual(enter({ unit: 'line' }));
    const compact = await unitEditor(enter({ unit: 'line' }), true);
    expect(compact.root.querySelector('select')).toBeNull();
    expect(editUnitFields(enter({ unit: 'char' }), { stagger: 5 })).toEqual(enter({ unit: 'char', stagger: 2 }));
  });
});

describe('LoopAnimationEditor', () => {
  async function loopEditor(value: unknown, tuningOnly = false) {
    const changes: (TextLoopAnimation | undefined)[] = [];
    const mounted = await mount(<LoopAnimationEditor value={value} tuningOnly={tuningOnly} onChange={(next) => changes.push(next)} />);
    return { root: mounted.container, changes };
  }

  it('"關閉" removes the loop from the clip; a type card turns on a loop over the defaults', async () => {
    const clip = { id: 'c', loopAnimation: { enabled: true, type: 'float', duration: 2, intensity: 40 } } as unknown as Clip;
    const { root, changes } = await loopEditor(clip.loopAnimation);
    expect(root.querySelector('summary')!.textContent).toContain('上下漂浮');
    click(Array.from(root.querySelectorAll('button')).find((entry) => entry.textContent?.startsWith('關閉'))!);
    expect(changes.at(-1)).toBeUndefined();
    expect('loopAnimation' in withClipKey(clip, 'loopAnimation', changes.at(-1))).toBe(false);
    const fresh = await loopEditor(undefined);
    click(Array.from(fresh.root.querySelectorAll('button')).find((entry) => entry.textContent?.startsWith('心跳'))!);
    expect(fresh.changes.at(-1)).toEqual({ enabled: true, type: 'heartbeat', duration: 1.6, intensity: 60 });
  });

  it('shows speed and strength with their units, and the loop unit stagger stops at 0.4 s', async () => {
    const { root, changes } = await loopEditor({ enabled: true, type: 'pulse', duration: 2.25, intensity: 42, unit: 'char', stagger: 0.1 });
    expect(root.textContent).toContain('2.3 秒');
    expect(root.textContent).toContain('42%');
    expect(named(root, '每個單位間隔（秒）').max).toBe('0.4');
    click(button(root, '整段'));
    expect(changes.at(-1)).toEqual({ enabled: true, type: 'pulse', duration: 2.25, intensity: 42 });
  });

  it('in tuning-only mode hides the cards and units, and asks for a loop when none is on', async () => {
    const empty = await loopEditor(undefined, true);
    expect(empty.root.textContent).toContain('先在上面選一個停留動作，這裡就能細調速度和強度。');
    expect(empty.root.querySelector('[aria-label="Loop 循環秒數"]')).toBeNull();
    const tuning = await loopEditor({ enabled: true, type: 'sway' }, true);
    expect(tuning.root.querySelector('summary')!.textContent).toContain('細調');
    expect(tuning.root.querySelector('[aria-label="Loop 循環秒數"]')).not.toBeNull();
    expect(tuning.root.querySelector('[aria-label="動作單位"]')).toBeNull();
    expect(tuning.root.querySelector('[role="radiogroup"][aria-label="循環動作"]')).toBeNull();
  });
});

describe('motion unit chooser and slot units', () => {
  it.each([
    [{ unit: 'whole', order: 'forward' }, 'card'],
    [{ unit: 'char', stagger: 0, order: 'forward' }, 'single'],
    [{ unit: 'char', stagger: 0.1, order: 'forward' }, 'sequence'],
    [{ unit: 'char', order: 'forward' }, 'sequence'],
    [{ unit: 'line', order: 'center' }, 'line'],
  ] as const)('%j shows as %s', (units, mode) => {
    expect(motionUnitMode(units)).toBe(mode);
  });

  it('offers the order for sequences, words and lines only, and keeps it across those modes', async () => {
    const changes: MotionUnits[] = [];
    const mounted = await mount(<MotionUnitChooser value={{ unit: 'word', order: 'backward' }} onChange={(next) => changes.push(next)} />);
    expect(mounted.container.querySelector('[aria-label="順序"]')).not.toBeNull();
    click(button(mounted.container, '逐行'));
    expect(changes.at(-1)).toEqual({ unit: 'line', order: 'backward' });
    await mounted.rerender(<MotionUnitChooser value={{ unit: 'whole', order: 'forward' }} onChange={(next) => changes.push(next)} />);
    expect(mounted.container.querySelector('[aria-label="順序"]')).toBeNull();
    expect(motionUnitsFor('single', { unit: 'word', order: 'center' })).toEqual({ unit: 'char', stagger: 0, order: 'forward' });
  });

  it('sets units only on a slot that is on, and lists the units of the slots that are on', () => {
    const clip = {
      id: 'c',
      enterAnimation: enter(),
      exitAnimation: { enabled: false, type: 'fadeOut' },
      loopAnimation: { enabled: true, type: 'pulse', unit: 'word', order: 'random' },
    } as unknown as Clip;
    expect(setSlotUnits(clip, 'enter', { unit: 'char', stagger: 0.05, order: 'center' })).toEqual({
      enterAnimation: enter({ unit: 'char', stagger: 0.05, order: 'center' }),
    });
    expect(setSlotUnits(clip, 'exit', { unit: 'char', order: 'forward' })).toEqual({});
    expect(slotUnitsOf(clip)).toEqual({ enter: { unit: 'whole', order: 'forward' }, loop: { unit: 'word', order: 'random' } });
  });
});
