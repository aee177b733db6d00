import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextRuns } from '../../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { STYLE_CATEGORIES } from '../../../../../pages/ui/styleLibrary/styleCategories.ts';
import { normalizeTextStylePreset, type TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import {
  applyStripItem,
  initialStripFilter,
  MINE_FILTER,
  resolveStripFilter,
  saveCurrentLook,
  saveStripEdit,
  startStripEdit,
  stripItems,
  stripTargetLine,
  UPDATE_BUILTIN,
  UPDATE_NAME_TAKEN,
  UPDATE_STALE,
  type StripEditing,
} from './stripModel.ts';

const CANVAS = { width: 1920, height: 1080 };
const NOW = new Date('2026-12-19T20:00:00.000Z');

const clip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 'c1',
    assetId: 'text',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    text: '今天也要加油喔大家一起來看看吧',
    textStyle: { fontSize: 90, color: '#ffffff' },
    ...extra,
  }) as Clip;

const builtin = normalizeTextStylePreset(
  { presetId: 'korvel4k_style_gold', presetName: 'POP·金字', style: { fontSize: 200, color: '#ffcc00' }, factoryRevision: 5, preview: { sampleText: '金' } },
  0,
);
const mine = normalizeTextStylePreset({ presetId: 'text_style_1', presetName: '我的藍', style: { fontSize: 80, color: '#3366ff' }, designCanvas: CANVAS }, 1);
const library = (...extra: TextPresetLibrary['textStyles']): TextPresetLibrary => ({ textStyles: [builtin, mine, ...extra], textMotions: [] });

const itemOf = (lib: TextPresetLibrary, id: string) => stripItems(lib).find((item) => item.preset.presetId === id)!;
const styleOf = (value: Clip) => normalizeTextStyle(value.textStyle);

describe('saving the current look', () => {
  it('names the style after the text and numbers a second save " 2"', () => {
    const first = saveCurrentLook(library(), clip(), CANVAS, 30, NOW);
    expect(first.name).toBe('今天也要加油喔大家一起來');
    const second = saveCurrentLook(first.library, clip(), CANVAS, 30, NOW);
    expect(second.name).toBe('今天也要加油喔大家一起來 2');
    const saved = second.library.textStyles.at(-1)!;
    expect(saved).toMatchObject({ presetName: '今天也要加油喔大家一起來 2', designCanvas: CANVAS, preview: { sampleText: '今天也要加油喔大家一' } });
    expect(saved.style.color).toBe('#ffffff');
    expect(saved.recipe).toBeDefined();
    expect(stripItems(second.library).filter((item) => item.source === 'mine')).toHaveLength(3);
  });

  it('falls back to 我的樣式 for an empty text', () => {
    expect(saveCurrentLook(library(), clip({ text: '   ' }), CANVAS, 30, NOW).name).toBe('我的樣式');
  });
});

describe('editing a style', () => {
  function loaded(lib: TextPresetLibrary, id: string, card = clip()) {
    const started = startStripEdit(itemOf(lib, id), card, lib, CANVAS, 30);
    if (!started.ok) throw new Error(started.notice);
    return started;
  }

  it('a stale update is refused; an unchanged one replaces the style in place', () => {
    const lib = library();
    const started = loaded(lib, 'text_style_1');
    const edited = { ...started.clip, textStyle: { ...styleOf(started.clip), color: '#00ff00' } } as Clip;
    const elsewhere: TextPresetLibrary = {
      ...lib,
      textStyles: lib.textStyles.map((preset) => (preset === mine ? { ...mine, style: { ...mine.style, color: '#000000' } } : preset)),
    };
    expect(saveStripEdit({ library: elsewhere, editing: started.editing, name: '', clip: edited, canvas: CANVAS, asCopy: false, now: NOW })).toEqual({
      ok: false,
      notice: UPDATE_STALE,
    });
    const result = saveStripEdit({ library: lib, editing: started.editing, name: '', clip: edited, canvas: CANVAS, asCopy: false, now: NOW });
    expect(result).toMatchObject({ ok: true, notice: '已更新「我的藍」' });
    const updated = result.ok ? result.library.textStyles[1] : undefined;
    expect(updated).toMatchObject({ presetId: 'text_style_1', createdAt: mine.createdAt, style: expect.objectContaining({ color: '#00ff00' }) });
  });

  it.each([
    { name: 'a built-in style cannot be updated', id: 'korvel4k_style_gold', field: '', want: UPDATE_BUILTIN },
    { name: 'another style has the name', id: 'text_style_1', field: 'POP·金字', want: UPDATE_NAME_TAKEN },
  ])('$name', ({ id, field, want }) => {
    const lib = library();
    const started = loaded(lib, id);
    expect(saveStripEdit({ library: lib, editing: started.editing, name: field, clip: started.clip, canvas: CANVAS, asCopy: false, now: NOW })).toEqual({
      ok: false,
      notice: want,
    });
  });

  it('a copy of a built-in style scales the edited size back to its design canvas and is the user’s', () => {
    const lib = library();
    const started = loaded(lib, 'korvel4k_style_gold');
    // 200 px on 3840 × 2160 is 100 px on the 1080p card; the user makes it 120.
    expect(styleOf(started.clip).fontSize).toBe(100);
    const bigger = { ...started.clip, textStyle: { ...styleOf(started.clip), fontSize: 120 } } as Clip;
    const result = saveStripEdit({ library: lib, editing: started.editing, name: ' 新金字 ', clip: bigger, canvas: CANVAS, asCopy: true, now: NOW });
    expect(result).toMatchObject({ ok: true, notice: '已另存「新金字」' });
    const copy = result.ok ? result.library.textStyles.at(-1)! : undefined;
    expect(copy?.presetId.startsWith('korvel4k_')).toBe(false);
    expect(copy).toMatchObject({ style: expect.objectContaining({ fontSize: 240, color: '#ffcc00' }), designCanvas: { width: 3840, height: 2160 } });
    expect(copy).not.toHaveProperty('factoryRevision');
    expect(lib.textStyles[0]).toBe(builtin);
  });

  it('refuses a card bound to a text pack', () => {
    const lib = library();
    expect(startStripEdit(itemOf(lib, 'text_style_1'), clip({ textPackBinding: { packId: 'p' } }), lib, CANVAS, 30)).toMatchObject({ ok: false });
  });

  it('an editing record loaded from another library value still compares by content', () => {
    const lib = library();
    const started = loaded(lib, 'text_style_1');
    const copied: StripEditing = { ...started.editing, loaded: structuredClone(started.editing.loaded) };
    expect(saveStripEdit({ library: lib, editing: copied, name: '', clip: started.clip, canvas: CANVAS, asCopy: false, now: NOW }).ok).toBe(true);
  });
});

describe('applying and the strip around it', () => {
  it('with characters selected changes only those characters, as a run', () => {
    const lib = library();
    const result = applyStripItem({
      item: itemOf(lib, 'text_style_1'),
      clip: clip(),
      batchClips: [],
      range: { startOffset: 0, endOffset: 2 },
      mode: { kind: 'whole' },
      canvas: CANVAS,
      fps: 30,
    });
    expect(result.kind).toBe('clip');
    const next = result.kind === 'clip' ? result.clip : clip();
    expect(styleOf(next).color).toBe('#ffffff');
    const runs = normalizeTextRuns(String(next.text), next.textRuns) ?? [];
    expect(runs).toEqual([expect.objectContaining({ startOffset: 0, endOffset: 2, style: expect.objectContaining({ color: '#3366ff' }) })]);
  });

  it('applies to every batch clip and names the style without POP·', () => {
    const lib = library();
    const result = applyStripItem({
      item: itemOf(lib, 'korvel4k_style_gold'),
      clip: clip(),
      batchClips: [clip(), clip({ id: 'c2' })],
      range: null,
      mode: { kind: 'whole' },
      canvas: CANVAS,
      fps: 30,
    });
    expect(result).toMatchObject({ kind: 'batch', notice: '已把「金字」套用到 2 段' });
    expect(result.kind === 'batch' && result.clips.map((entry) => styleOf(entry).color)).toEqual(['#ffcc00', '#ffcc00']);
  });

  it.each([
    { name: 'a notice wins', input: { notice: '已存成「甲」', selectedText: '甲', batchCount: 3 }, want: '已存成「甲」' },
    { name: 'selected characters', input: { notice: null, selectedText: '加油', batchCount: 3 }, want: '套用到選取的「加油」' },
    { name: 'batch clips', input: { notice: null, selectedText: null, batchCount: 3 }, want: '點一下套用到選取的 3 段' },
    { name: 'the whole text', input: { notice: null, selectedText: null, batchCount: 0 }, want: '點一下套用到整段字' },
  ])('target line: $name', ({ input, want }) => {
    expect(stripTargetLine(input)).toBe(want);
  });

  it('opens on the user’s styles when there are any and falls back from a hidden category', () => {
    const visible = [STYLE_CATEGORIES[1].id, STYLE_CATEGORIES[2].id];
    expect(initialStripFilter(stripItems(library()), visible)).toBe(MINE_FILTER);
    expect(initialStripFilter(stripItems({ textStyles: [builtin], textMotions: [] }), visible)).toBe(STYLE_CATEGORIES[1].id);
    expect(initialStripFilter([], [])).toBeNull();
    expect(resolveStripFilter(STYLE_CATEGORIES[0].id, visible)).toBe(STYLE_CATEGORIES[1].id);
    expect(resolveStripFilter(STYLE_CATEGORIES[2].id, visible)).toBe(STYLE_CATEGORIES[2].id);
  });
});
