import { describe, expect, it } from 'vitest';
import { CANVAS_FORMAT_PRESETS } from '../../../../project/ui/model/canvas.ts';
import { manualFormat, manualRatioText, presetGroups, projectFormatOf } from './projectFormatPicker.ts';

describe('manual project format', () => {
  it.each([
    [1081, 1920, '—', { problem: '寬度與高度必須使用偶數，才能穩定編碼影片。' }],
    [Number.NaN, 1080, '—', { problem: '請輸入寬度與高度。' }],
    [62, 1080, '—', { problem: '寬度與高度不能小於 64px。' }],
    [7682, 1080, '—', { problem: '寬度與高度不能超過 7680px。' }],
    [1080, 1920, '9:16', { format: { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } } }],
    [1000, 600, '5:3', { format: { aspectRatio: 'custom', canvasSize: { width: 1000, height: 600 } } }],
  ])('%s × %s reads as %s', (width, height, ratio, result) => {
    expect(manualRatioText(width, height)).toBe(ratio);
    expect(manualFormat(width, height)).toEqual(result);
  });
});

describe('project format presets and value', () => {
  it('gathers every preset under its group in listed order', () => {
    const groups = presetGroups();
    expect(groups.map((entry) => entry.group)).toEqual(['YouTube／橫式影片', '短影音／直式', '社群貼文', '通用與展示']);
    expect(groups.flatMap((entry) => entry.presets)).toEqual(CANVAS_FORMAT_PRESETS);
  });

  it('reads an unknown stored ratio from the size', () => {
    expect(projectFormatOf({ aspectRatio: 'wide', canvasSize: { width: 1080, height: 1080 } })).toEqual({
      aspectRatio: '1:1',
      canvasSize: { width: 1080, height: 1080 },
    });
    expect(projectFormatOf({ aspectRatio: '4:5', canvasSize: { width: 1080, height: 1350 } }).aspectRatio).toBe('4:5');
  });
});
