// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeAdvancedText } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { click, named, typeAndLeave } from '../../testing/fields.ts';
import { editAdvancedText, extrusionStopsOf, setExtrusionStops } from '../../model/advancedTextEdits.ts';
import { AdvancedTextEditor } from './AdvancedTextEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = (extra: Record<string, unknown> = {}): Clip => ({ id: 'c', text: '柯維', ...extra }) as unknown as Clip;

async function advancedEditor(advancedText?: Record<string, unknown>) {
  const changes: Clip[] = [];
  const mounted = await mount(<AdvancedTextEditor clip={clip(advancedText ? { advancedText } : {})} onChange={(next) => changes.push(next)} />);
  return { root: mounted.container, changes };
}

describe('AdvancedTextEditor', () => {
  it('straightening a curved title with no side or tilt removes its advanced text', async () => {
    const { root, changes } = await advancedEditor({ curve: 60 });
    expect(root.querySelector('summary')!.textContent).toContain('已啟用');
    click(Array.from(root.querySelectorAll('button')).find((entry) => entry.textContent?.startsWith('直線'))!);
    expect('advancedText' in changes.at(-1)!).toBe(false);
  });

  it('the side controls show only while the side is on; numbers are clamped to their ranges', async () => {
    const off = await advancedEditor();
    expect(off.root.querySelector('summary')!.textContent).toContain('關閉');
    expect(off.root.querySelector('[aria-label="文字 3D 厚度"]')).toBeNull();
    click(off.root.querySelector('input[type="checkbox"]')!);
    expect(off.changes.at(-1)?.advancedText).toMatchObject({ extrusionEnabled: true, extrusionDepth: 8 });
    const on = await advancedEditor({ extrusionEnabled: true });
    for (const name of ['文字 3D 厚度', '文字 3D 角度', '文字 3D 顏色', '文字 3D 上下傾斜', '文字 3D 左右傾斜'])
      expect(on.root.querySelector(`[aria-label="${name}"]`), name).not.toBeNull();
    typeAndLeave(named(named(on.root, '文字 3D 左右傾斜'), '左右傾斜數值'), '80');
    expect(on.changes.at(-1)?.advancedText).toMatchObject({ tiltY: 45 });
  });
});

describe('curve and 3D edits', () => {
  it('a neutral result removes the advanced text; an active one stores it normalised', () => {
    const curved = clip({ advancedText: { curve: 40, tiltX: 0 } });
    const flat = editAdvancedText(curved, { curve: 0, extrusionEnabled: false, tiltX: 0, tiltY: 0 });
    expect('advancedText' in flat).toBe(false);
    expect(editAdvancedText(clip(), { tiltY: 90 }).advancedText).toMatchObject({ curve: 0, tiltY: 45 });
  });

  it('side colour stops come from the single colour when there is no list, and writing them drops the end colour', () => {
    const single = normalizeAdvancedText({ extrusionEnabled: true, extrusionColor: '#112233', extrusionColorEnd: '#445566' });
    expect(extrusionStopsOf(single)).toEqual({ colors: ['#112233', '#445566'], stops: [0, 100] });
    const next = setExtrusionStops(clip({ advancedText: single }), { colors: ['#AA0000', '#00AA00', '#0000AA'], stops: [0, 40, 100] }).advancedText as Record<
      string,
      unknown
    >;
    expect(next).toMatchObject({ extrusionColor: '#AA0000', extrusionColors: ['#AA0000', '#00AA00', '#0000AA'], extrusionStops: [0, 40, 100] });
    expect(next.extrusionColorEnd).toBeUndefined();
  });
});
