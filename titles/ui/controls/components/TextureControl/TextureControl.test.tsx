// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { normalizeTextTexture, type TextTexture } from '../../../../../project/ui/model/text/paintLayers.ts';
import { button, click, find, setValue } from '../../testing/events.ts';
import { TextureAmountEditor } from '../TextureAmountEditor/TextureAmountEditor.tsx';
import { TextureControl } from './TextureControl.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

async function control(texture?: TextTexture) {
  const changes: TextTexture[] = [];
  function Host() {
    const [value, setTexture] = useState(texture);
    return (
      <TextureControl
        paint={{ color: '#223344', texture: value }}
        onChange={(change) => {
          changes.push(change.texture);
          setTexture(change.texture);
        }}
      />
    );
  }
  const mounted = await mount(<Host />);
  return { root: mounted.container, changes };
}

const labels = (root: ParentNode) => [...root.querySelectorAll('input[type="range"]')].map((input) => input.getAttribute('aria-label'));

describe('TextureControl', () => {
  it('starts switched off from the defaults and switches on as soft stripes', async () => {
    const { root, changes } = await control();
    expect(root.textContent).toContain('材質柔邊斜紋');
    expect(root.querySelector('select[aria-label="圖樣"]')).toBeNull();
    await click(find(root, '.texture-control-switch input'));
    expect(changes.at(-1)).toEqual(normalizeTextTexture({}));
    expect(labels(root)).toEqual(['透明度滑桿', '角度滑桿', '條紋寬滑桿', '間距滑桿', '邊緣柔和滑桿', '位移滑桿']);
  });

  it('"換一組顆粒" wraps the seed 1000000 to 0', async () => {
    const { root, changes } = await control(normalizeTextTexture({ kind: 'grain', grain: { seed: 1000000 } }));
    expect(root.textContent).toContain('顆粒固定在字上；字邊粗糙只影響套用此材質的字邊。');
    await click(button(root, '換一組顆粒'));
    expect(changes.at(-1)?.grain?.seed).toBe(0);
    await click(button(root, '換一組顆粒'));
    expect(changes.at(-1)?.grain?.seed).toBe(1);
  });

  it('lets the grain size go past its slider', async () => {
    const { root, changes } = await control(normalizeTextTexture({ kind: 'grain' }));
    const field = find<HTMLInputElement>(root, 'input[aria-label="顆粒大小數值；雙擊恢復預設值 2.20"]');
    field.focus();
    await setValue(field, '55');
    await act(async () => field.blur());
    expect(changes.at(-1)?.grain?.size).toBe(55);
  });

  it('choosing a pattern kind brings its parameters, and the hint shows at opacity 0', async () => {
    const { root, changes } = await control(normalizeTextTexture({}));
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="圖樣"]'), 'checker');
    expect(changes.at(-1)?.pattern?.cellSize).toBe(40);
    expect(labels(root)).toContain('格子大小（字級 %）滑桿');
    expect(labels(root)).not.toContain('不等分 %滑桿');
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="分配"]'), '1');
    expect(changes.at(-1)?.pattern?.division).toBe(1);
    expect(labels(root)).toContain('不等分 %滑桿');
    expect(root.textContent).not.toContain('透明度是 0，看不到材質。');
    await setValue(find<HTMLInputElement>(root, 'input[aria-label="透明度滑桿"]'), '0');
    expect(root.textContent).toContain('透明度是 0，看不到材質。');
  });
});

describe('TextureAmountEditor', () => {
  const editor = async (kind: TextTexture['kind']) => {
    const mounted = await mount(<TextureAmountEditor kind={kind} onChange={() => {}} />);
    return mounted.container;
  };

  it.each([
    ['checker', true],
    ['houndstooth', true],
    ['stripes', true],
    ['grain', true],
    ['polka', false],
  ] as const)('for %s disables "控制大小": %s', async (kind, disabled) => {
    const root = await editor(kind);
    const size = find<HTMLOptionElement>(root, 'option[value="size"]');
    expect(size.textContent).toBe('控制大小');
    expect(size.disabled).toBe(disabled);
    expect(size.title).toBe(disabled ? '這個圖樣沒有大小可以變，只能控制透明度' : '');
    expect(root.textContent).toContain('幅度：黑白漸層控制');
  });

  it('is the dot density of the halftone gradient kinds, with no mode', async () => {
    const root = await editor('halftoneRadial');
    expect(root.textContent).toContain('網點濃度用黑白漸層');
    expect(root.textContent).toContain('白＝網點大、黑＝網點小（這個圖樣的濃度就是這條漸層）。');
    expect(root.querySelector('select[aria-label="控制方式"]')).toBeNull();
  });

  it('edits its gradient, direction and centre while on', async () => {
    const changes: unknown[] = [];
    function Host() {
      const [amount, setAmount] = useState(normalizeTextTexture({ amount: { enabled: true } }).amount);
      return (
        <TextureAmountEditor
          kind="polka"
          amount={amount}
          onChange={(next) => {
            changes.push(next);
            setAmount(next);
          }}
        />
      );
    }
    const root = (await mount(<Host />)).container;
    expect(labels(root)).toEqual(['方向滑桿']);
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="幅度漸層種類"]'), 'conic');
    expect(labels(root)).toEqual(['起始角度滑桿', '中心 X %滑桿', '中心 Y %滑桿']);
    await click(button(root, '＋'));
    expect(changes.at(-1)).toMatchObject({ type: 'conic', colors: ['#ffffff', '#ffffff', '#000000'], stops: [0, 50, 100] });
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="控制方式"]'), 'size');
    expect(changes.at(-1)).toMatchObject({ mode: 'size' });
  });
});
