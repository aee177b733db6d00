import { describe, expect, it } from 'vitest';
import { lockedTextPackEdits, textPackGuardViolations, textPackLockMessage } from './textPackGuard.ts';

const binding = { packId: 'korvel-pack-brand-impact', packName: '柯維·青綠重擊', packVersion: '1.0.0', editableDomains: ['content'] };
const layer = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  name: id,
  enabled: true,
  contentSource: 'custom',
  text: 'L',
  style: { fontSize: 40, color: '#ffffff' },
  editableDomains: [],
  ...extra,
});
const bound = (extra: Record<string, unknown> = {}) => ({
  id: 't',
  text: '標題',
  textStyle: { fontSize: 100, color: '#ffffff', xPercent: 50 },
  textPackBinding: binding,
  textGraphicLayers: [layer('l1'), layer('l2', { editableDomains: ['colors'] })],
  ...extra,
});

describe('the text pack guard', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['an open domain (text)', { text: '新標題' }, ''],
    [
      'the font size',
      { textStyle: { fontSize: 120, color: '#ffffff', xPercent: 50 } },
      '「柯維·青綠重擊」沒有開放修改：字型排版。可改用作者開放的欄位，或先解除 Pack 保護。',
    ],
    [
      'colour and position',
      { textStyle: { fontSize: 100, color: '#000000', xPercent: 20 } },
      '「柯維·青綠重擊」沒有開放修改：顏色效果、位置版面。可改用作者開放的欄位，或先解除 Pack 保護。',
    ],
    ['a local run', { textRuns: [{ startOffset: 0, endOffset: 1, style: { fontWeight: '400' } }] }, '沒有開放修改：字型排版、顏色效果。'],
    ['a text-style keyframe', { motion: [{ id: 'k', frameOffset: 0, easing: 'linear', textStyle: { color: '#ff0000' } }] }, '沒有開放修改：進退場／Keyframe。'],
    ['a transform keyframe only', { motion: [{ id: 'k', frameOffset: 0, easing: 'linear', transform: { x: 4 } }] }, ''],
    ['dropping the binding', { textPackBinding: undefined }, '「柯維·青綠重擊」仍受 Pack 保護；請先按「解除 Pack 保護」，或套用另一個 Pack。'],
    ['deleting one layer', { textGraphicLayers: [layer('l2', { editableDomains: ['colors'] })] }, '沒有開放修改：立體排版、'],
    [
      'a layer colour the layer opens but the binding does not',
      { textGraphicLayers: [layer('l1'), layer('l2', { editableDomains: ['colors'], style: { fontSize: 40, color: '#00ff00' } })] },
      '沒有開放修改：顏色效果。',
    ],
    ['the timing of the clip', { timelineStartFrame: 90, durationFrames: 12 }, ''],
  ])('%s', (_name, change, message) => {
    const entries = lockedTextPackEdits([bound()], [bound(change)]);
    if (message === '') expect(entries).toEqual([]);
    else expect(textPackLockMessage(entries)).toContain(message);
  });

  it('lets an apply or detach replace the binding, skips deleted and unbound clips', () => {
    expect(lockedTextPackEdits([bound()], [bound({ textPackBinding: undefined })], true)).toEqual([]);
    expect(lockedTextPackEdits([bound()], [])).toEqual([]);
    expect(lockedTextPackEdits([bound({ textPackBinding: undefined })], [bound({ textPackBinding: undefined, text: 'x', textStyle: {} })])).toEqual([]);
    expect(textPackGuardViolations([bound()], [bound({ textStyle: {} })])).toHaveLength(1);
    expect(textPackLockMessage([])).toBe('');
  });
});
