import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { popStyleById, popStyles, refreshSceneCopies } from './presetTables.ts';
import { isPopStyleId } from './styleRecipes.ts';

describe('preset tables', () => {
  it('lists the twelve scene looks first, then twenty more, all addressed as POP ids', () => {
    const table = popStyles();
    expect(table).toHaveLength(32);
    expect(new Set(table.map((entry) => entry.id)).size).toBe(32);
    expect(table.every((entry) => isPopStyleId(entry.id))).toBe(true);
    expect(table[0].id).toBe('korvel4k_pop_scene_impact_comic');
    expect(table[12]).toMatchObject({ id: 'korvel4k_pop_variety_white_black', name: 'POP·綜藝白黑邊', sampleText: '真的假的' });
    expect(popStyleById('korvel4k_pop_scene_impact_slash')?.advancedText).toMatchObject({ extrusionEnabled: true, extrusionDepth: 27, extrusionColor: '#E3A135' });
    expect(normalizeTextStyle(popStyleById('korvel4k_pop_scene_suspense_quiet')?.style)).toMatchObject({
      gradient: { colors: ['#FF8A8C', '#F94962', '#B72C4F'] },
      bevel: { depth: 1.3, shadowColor: '#701D3E' },
      lighting: { onFace: false, onSides: true, onBevel: true, shadeColor: '#3C1024' },
    });
    const yellow = normalizeTextStyle(popStyleById('korvel4k_pop_variety_yellow')?.style);
    expect(yellow.strokes.map((stroke) => [stroke.id, stroke.color, stroke.width])).toEqual([
      ['pop_stroke_1', '#111111', 12],
      ['pop_stroke_2', '#ffffff', 22],
    ]);
    expect(normalizeTextStyle(popStyleById('korvel4k_pop_label_news')?.style).backgroundBox).toMatchObject({
      enabled: true,
      color: '#d62828',
      opacity: 0.95,
      paddingX: 44,
    });
  });

  it('refreshes only untouched saved copies of earlier scene looks, keeping when they were saved', () => {
    const current = {
      id: 'korvel4k_pop_scene_impact_comic',
      presetName: '驚訝・亮黃重點',
      style: popStyleById('korvel4k_pop_scene_impact_comic')?.style,
      createdAt: 'built',
    };
    const earlierStyle = {
      fontFamily: 'Noto Sans CJK TC',
      fontSize: 136,
      fontWeight: '900',
      color: '#fff0a8',
      letterSpacing: 0,
      backgroundColor: 'rgba(0, 0, 0, 0)',
      align: 'center',
      lineHeight: 1.2,
      glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
      backgroundBox: { enabled: false, color: '#ffffff', opacity: 0, borderRadius: 0, paddingX: 0, paddingY: 0 },
      yPercent: 82,
      widthPercent: 82,
      strokes: [
        { id: 'scene-edge-0', enabled: true, color: '#282239', width: 10, opacity: 1, order: 0, position: 'outside' },
        { id: 'scene-edge-1', enabled: true, color: '#fff9eb', width: 18, opacity: 1, order: 1, position: 'outside' },
      ],
      shadow: { enabled: true, color: '#ef7957', blur: 0, opacity: 1, x: 9, y: 12 },
    };
    const untouched = { id: current.id, presetName: '驚訝・漫畫重擊', preview: { sampleText: '竟然是你！' }, style: earlierStyle, createdAt: 'mine' };
    const renamed = { ...untouched, presetName: '我的漫畫字' };
    const restyled = { ...untouched, style: { ...earlierStyle, color: '#00ff00' } };
    const other = { id: 'mine', presetName: 'x' };
    const [refreshed, ...kept] = refreshSceneCopies([untouched, renamed, restyled, other], [current], normalizeTextStyle);
    expect(refreshed).toEqual({ ...current, createdAt: 'mine' });
    expect(kept).toEqual([renamed, restyled, other]);
  });
});
