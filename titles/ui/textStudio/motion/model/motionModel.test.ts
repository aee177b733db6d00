import { describe, expect, it } from 'vitest';
import { studioCard } from '../../timeline/testing/studioCard.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeExitAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { createTextMotionPreset, EMPTY_TEXT_PRESET_LIBRARY, type TextMotionPreset, type TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { exitAnchorOf, setExitAnchor } from './animationEdits.ts';
import { demoSeconds, filterMotionPresets, motionPresetCategory } from './presetBrowser.ts';
import { isOptionActive, motionSlotOptions, saveMotionPreset, saveSlotPreset } from './slotOptions.ts';
import { addCurrentTextKeyframe, clearTextKeyframes, removeTextKeyframe, textStyleKeyframeSummary, textStyleSnapshot } from './textKeyframes.ts';

const card = (extra: Record<string, unknown> = {}): Clip => studioCard({ text: '  今天也要好好吃飯喔朋友們  ', ...extra });

const motion = (id: string, name: string, enter: Record<string, unknown>, exit: Record<string, unknown> = {}): TextMotionPreset => ({
  ...createTextMotionPreset(name, enter, exit, new Date(0)),
  presetId: id,
});

const library = (...textMotions: TextMotionPreset[]): TextPresetLibrary => ({ ...EMPTY_TEXT_PRESET_LIBRARY, textMotions });

const option = (slot: 'enter' | 'hold' | 'exit', id: string, lib: TextPresetLibrary = library(), remembered?: unknown) => {
  const found = motionSlotOptions(slot, lib, remembered).find((entry) => entry.id === id);
  if (!found) throw new Error(`no option ${id}`);
  return found;
};

describe('slot options', () => {
  it('the user presets come first with the none option, built-ins and presets without that slot are left out', () => {
    const lib = library(
      motion('text_motion_1', '彈跳開場', { enabled: true, type: 'bounceIn' }),
      motion('korvel4k_pop', '內建', { enabled: true, type: 'popIn' }),
      motion('text_motion_2', '只有出場', { enabled: false }, { enabled: true, type: 'fadeOut' }),
    );
    const enter = motionSlotOptions('enter', lib);
    expect(enter.slice(0, 3).map(({ id, group }) => [id, group])).toEqual([
      ['none', 'mine'],
      ['lib:text_motion_1', 'mine'],
      ['common:fadeIn', 'common'],
    ]);
    expect(enter.find((entry) => entry.id === 'common:slideInLeft')?.label).toBe('從左滑入');
    expect(motionSlotOptions('enter', library())[0]).toMatchObject({ id: 'none', group: 'common', label: '無・直接出現' });
    expect(motionSlotOptions('hold', lib).map((entry) => entry.id)).toEqual(expect.arrayContaining(['none', 'common:pulse', 'common:twinkle']));
  });

  it('無・直接出現 keeps the enter record switched off and shows the part again; a later option replaces it', () => {
    const clip = card({ enterAnimation: { enabled: true, type: 'popIn', duration: 0.3 }, textStyle: { hiddenEffects: ['motion:enter', 'fill'] } });
    const off = option('enter', 'none').apply(clip);
    expect(off.enterAnimation).toMatchObject({ enabled: false, type: 'popIn', duration: 0.3 });
    expect((off.textStyle as { hiddenEffects?: string[] }).hiddenEffects).toEqual(['fill']);
    expect(isOptionActive(option('enter', 'none'), off, 'enter')).toBe(true);
    const again = option('enter', 'common:dropIn').apply(off);
    expect(again.enterAnimation).toMatchObject({ enabled: true, type: 'dropIn' });
  });

  it('the hold none removes the loop; exit none keeps its record', () => {
    expect(option('hold', 'none').apply(card({ loopAnimation: { enabled: true, type: 'pulse' } }))).not.toHaveProperty('loopAnimation');
    expect(option('exit', 'none').apply(card({ exitAnimation: { enabled: true, type: 'zoomOut' } })).exitAnimation).toMatchObject({ enabled: false, type: 'zoomOut' });
  });

  it('a type keeps the slot units while on, takes the remembered choice while off; a saved preset keeps its own', () => {
    const remembered = { unit: 'word', order: 'backward' };
    const on = card({ enterAnimation: { enabled: true, type: 'fadeIn', unit: 'char', stagger: 0.1 } });
    expect(option('enter', 'common:popIn', library(), remembered).apply(on).enterAnimation).toMatchObject({ type: 'popIn', unit: 'char', stagger: 0.1 });
    expect(option('enter', 'common:popIn', library(), remembered).apply(card()).enterAnimation).toMatchObject({ type: 'popIn', unit: 'word', order: 'backward' });
    const lib = library(motion('text_motion_1', '我的', { enabled: true, type: 'blurIn', duration: 0.8 }));
    const applied = option('enter', 'lib:text_motion_1', lib, remembered).apply(card()).enterAnimation;
    expect(applied).toMatchObject({ type: 'blurIn', duration: 0.8 });
    expect(applied).not.toHaveProperty('unit');
  });

  it('a type chip is active for its type and units; a saved preset also needs its duration and stagger', () => {
    const lib = library(motion('text_motion_1', '我的', { enabled: true, type: 'popIn', duration: 0.8 }));
    const clip = card({ enterAnimation: { enabled: true, type: 'popIn', duration: 0.5, unit: 'char' } });
    expect(isOptionActive(option('enter', 'common:popIn', lib), clip, 'enter')).toBe(true);
    expect(isOptionActive(option('enter', 'common:fadeIn', lib), clip, 'enter')).toBe(false);
    expect(isOptionActive(option('enter', 'lib:text_motion_1', lib), clip, 'enter')).toBe(false);
    expect(isOptionActive(option('enter', 'lib:text_motion_1', lib), option('enter', 'lib:text_motion_1', lib).apply(clip), 'enter')).toBe(true);
    expect(isOptionActive(option('enter', 'none', lib), clip, 'enter')).toBe(false);
  });
});

describe('saving motions', () => {
  const four = library(...[1, 2, 3, 4].map((n) => motion(`text_motion_${n}`, `動作 ${n}`, { enabled: true })));
  const clip = card({ enterAnimation: { enabled: true, type: 'popIn' }, exitAnimation: { enabled: true, type: 'zoomOut' } });

  it('an enter saved without a name in a library of four is 入場 5, holding only the enter', () => {
    const saved = saveSlotPreset(four, clip, 'enter', '   ').textMotions.at(-1)!;
    expect(saved.presetName).toBe('入場 5');
    expect(saved.enterAnimation).toMatchObject({ enabled: true, type: 'popIn' });
    expect(saved.exitAnimation.enabled).toBe(false);
    expect(saved.preview.sampleText).toBe('今天也要好好吃飯喔朋');
  });

  it('an exit keeps its typed name (made unique); the whole motion falls back to 我的動作 n and 文字動作', () => {
    const named = saveSlotPreset(four, clip, 'exit', ' 動作 1 ').textMotions.at(-1)!;
    expect([named.presetName, named.enterAnimation.enabled, named.exitAnimation.type]).toEqual(['動作 1 Copy 2', false, 'zoomOut']);
    const whole = saveMotionPreset(four, card({ text: '' }), '').textMotions.at(-1)!;
    expect([whole.presetName, whole.preview.sampleText]).toEqual(['我的動作 5', '文字動作']);
  });
});

describe('preset browser', () => {
  const presets = [
    motion('korvel4k_type', '旁白打字', { enabled: true, type: 'typewriter' }),
    motion('korvel4k_slide', '標準字幕', { enabled: true, type: 'slideInUp' }),
    motion('korvel4k_soft', '柔', { enabled: true, type: 'blurIn' }),
    motion('korvel4k_hit', '重擊', { enabled: true, type: 'stampIn' }),
    motion('text_motion_9', 'ＭＹ Pop', { enabled: true, type: 'popIn' }),
  ];

  it('categories follow the enter type for built-ins; the user presets are custom', () => {
    expect(presets.map(motionPresetCategory)).toEqual(['typing', 'slide', 'subtle', 'impact', 'custom']);
  });

  it.each<[string, Parameters<typeof filterMotionPresets>[2], string[]]>([
    ['', 'all', ['korvel4k_type', 'korvel4k_slide', 'korvel4k_soft', 'korvel4k_hit', 'text_motion_9']],
    [' my pop ', 'all', ['text_motion_9']],
    ['stampin', 'all', ['korvel4k_hit']],
    ['字幕', 'slide', ['korvel4k_slide']],
    ['字幕', 'impact', []],
    ['', 'custom', ['text_motion_9']],
  ])('query %j in %s', (query, category, want) => {
    expect(filterMotionPresets(presets, query, category).map((preset) => preset.presetId)).toEqual(want);
  });

  it('demos last the enter duration within 0.35..1.5 s', () => {
    expect([demoSeconds(undefined), demoSeconds(0.1), demoSeconds(0.8), demoSeconds(4)]).toEqual([0.65, 0.35, 0.8, 1.5]);
  });
});

describe('exit anchor', () => {
  it('指定開始時間 starts at 0 until moved; back to the text end drops the mode', () => {
    const tail = normalizeExitAnimation({ enabled: true, duration: 0.4 });
    expect(exitAnchorOf(tail)).toBe('tail');
    const absolute = setExitAnchor(tail, 'absolute');
    expect(absolute).toMatchObject({ startMode: 'absolute', startOffset: 0 });
    expect(exitAnchorOf(absolute)).toBe('absolute');
    expect(setExitAnchor({ ...absolute, startOffset: 1.2 }, 'tail')).not.toHaveProperty('startMode');
    expect(exitAnchorOf(normalizeExitAnimation({ startOffset: 0.5 }))).toBe('absolute');
  });
});

describe('text keyframes', () => {
  const style = { fontSize: 64, align: 'center', xPercent: 50, yPercent: 82.5 };

  it('加目前文字點 twice at the same frame keeps one keyframe, with the newer style and its note', () => {
    const once = addCurrentTextKeyframe(card(), 30.4, style, 1000);
    const twice = addCurrentTextKeyframe(once, 30, { ...style, fontSize: 90 }, 2000);
    expect(twice.motion).toHaveLength(1);
    expect(twice.motion![0]).toMatchObject({ id: 'c1_text_30_1000', frameOffset: 30, easing: 'ease_in_out', note: '目前文字設定', textStyle: { fontSize: 90 } });
    expect(twice.textStyle).toMatchObject({ fontSize: 90 });
  });

  it('keyframes stay sorted; an existing keyframe keeps its own note; the offset is clamped to the clip', () => {
    const clip = card({ motion: [{ id: 'k60', frameOffset: 60, easing: 'linear', transform: { scale: 2 }, note: '放大' }] });
    const next = addCurrentTextKeyframe(addCurrentTextKeyframe(clip, 60, style, 1), 500, style, 2);
    expect(next.motion!.map((keyframe) => [keyframe.id, keyframe.frameOffset, keyframe.note])).toEqual([
      ['k60', 60, '放大'],
      ['c1_text_90_2', 90, '目前文字設定'],
    ]);
  });

  it('removing or clearing drops text styles and the keyframes left with nothing animated', () => {
    const clip = card({
      motion: [
        { id: 'a', frameOffset: 0, easing: 'linear', textStyle: style },
        { id: 'b', frameOffset: 10, easing: 'linear', textStyle: style, transform: { scale: 2 } },
      ],
    });
    expect(removeTextKeyframe(clip, 'a').motion!.map((keyframe) => keyframe.id)).toEqual(['b']);
    const cleared = clearTextKeyframes(clip).motion!;
    expect(cleared).toEqual([{ id: 'b', frameOffset: 10, easing: 'linear', transform: { scale: 2 } }]);
    expect(removeTextKeyframe(clip, 'missing')).toBe(clip);
  });

  it('the snapshot clamps what it draws and not-a-number takes the lower bound', () => {
    const snapshot = textStyleSnapshot({
      fontSize: 5000,
      fontStyle: 'oblique',
      letterSpacing: 'wide',
      opacity: 2,
      strokes: [{ width: 900, opacity: -1, order: 3.6 }],
      shadows: Array.from({ length: 10 }, (_, index) => ({ id: index === 0 ? undefined : `s${index}`, blur: 200, x: -300 })),
      backgroundBox: { widthMode: 'percent', widthPercent: 2, heightMode: 'fixed', paddingX: 500, borderColor: '' },
      xPercent: 140,
      widthPercent: 5,
    });
    expect(snapshot).toMatchObject({
      fontSize: 2000,
      fontStyle: 'normal',
      letterSpacing: -5,
      opacity: 1,
      strokes: [{ id: 'stroke_0', width: 300, opacity: 0, order: 4 }],
      backgroundBox: { widthMode: 'custom', widthPercent: 10, heightMode: 'custom', paddingX: 120, borderColor: '#000000' },
      xPercent: 100,
      widthPercent: 20,
    });
    expect(snapshot.shadows).toHaveLength(8);
    expect((snapshot.shadows as { id: string; blur: number; x: number }[])[0]).toMatchObject({ id: 'shadow_0', blur: 80, x: -100 });
    expect(snapshot).not.toHaveProperty('heightPx');
  });

  it.each<[unknown, string]>([
    [{ fontSize: 64, xPercent: 50, yPercent: 82.5, align: 'center' }, 'size 64 / x 50% / y 82.50% / align center'],
    [{ widthPercent: 33.333 }, 'width 33.33%'],
    [{ color: '#fff' }, 'text style'],
    [undefined, 'no text style'],
  ])('summary of %j', (value, want) => {
    expect(textStyleKeyframeSummary(value)).toBe(want);
  });
});
