// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { click, named, typeAndLeave } from '../../testing/fields.ts';
import { AdvancedTextEditor } from './AdvancedTextEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

async function advancedEditor(advancedText?: Record<string, unknown>) {
  const changes: Clip[] = [];
  const clip = { id: 'c', text: '柯維', ...(advancedText ? { advancedText } : {}) } as unknown as Clip;
  const mounted = await mount(<AdvancedTextEditor clip={clip} onChange={(next) => changes.push(next)} />);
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
