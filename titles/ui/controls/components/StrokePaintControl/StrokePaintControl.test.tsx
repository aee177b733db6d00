// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { normalizeTextStyle, type TextStroke } from '../../../../../project/ui/model/text/textStyle.ts';
import { click, find, setValue } from '../../testing/events.ts';
import { GlyphShapeControls } from '../GlyphShapeControls/GlyphShapeControls.tsx';
import { HollowSwitch, StrokePaintControl } from './StrokePaintControl.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const stroke = (input: object): TextStroke => normalizeTextStyle({ strokes: [{ color: '#112233', width: 4, ...input }] }).strokes[0];

describe('stroke paint', () => {
  it('follows the body or edits its own colour, gradient and texture', async () => {
    const changes: TextStroke[] = [];
    const own = stroke({ gradient: { enabled: true, colors: ['#000000', '#ffffff'] } });
    const mounted = await mount(<StrokePaintControl stroke={own} onChange={(next) => changes.push(next)} />);
    const root = mounted.container;
    expect(root.textContent).toContain('字邊顏色');
    await setValue(find<HTMLInputElement>(root, 'input[aria-label="選擇文字純色"]'), '#445566');
    expect(changes.at(-1)).toEqual({ ...own, color: '#445566', gradient: { ...own.gradient!, enabled: false } });
    await click(find(root, '.texture-control-switch input'));
    expect(changes.at(-1)?.texture?.enabled).toBe(true);
    await click(find(root, '.stroke-paint-switch input'));
    expect(changes.at(-1)).toEqual({ ...own, followFill: true });

    await mounted.rerender(<StrokePaintControl stroke={{ ...own, followFill: true }} onChange={(next) => changes.push(next)} />);
    expect(root.textContent).toContain('用本體顏色的填法');
    expect(root.querySelector('input[aria-label="選擇文字純色"]')).toBeNull();
    await click(find(root, '.stroke-paint-switch input'));
    expect(changes.at(-1)).toEqual(own);
    expect('followFill' in changes.at(-1)!).toBe(false);
  });

  it('sets and removes hollow', async () => {
    const changes: TextStroke[] = [];
    const plain = stroke({});
    const mounted = await mount(<HollowSwitch stroke={plain} onChange={(next) => changes.push(next)} />);
    expect(mounted.container.textContent).toBe('鏤空只剩一圈框，字裡面不塗');
    await click(find(mounted.container, 'input'));
    expect(changes.at(-1)).toEqual({ ...plain, hollow: true });
    await mounted.rerender(<HollowSwitch stroke={{ ...plain, hollow: true }} onChange={(next) => changes.push(next)} />);
    await click(find(mounted.container, 'input'));
    expect(changes.at(-1)).toEqual(plain);
  });
});

describe('glyph shape', () => {
  it('reports a normalised shape, and no key once it is neutral again', async () => {
    const changes: unknown[] = [];
    const mounted = await mount(<GlyphShapeControls style={{}} onChange={(change) => changes.push(change.glyphShape)} />);
    await setValue(find<HTMLInputElement>(mounted.container, 'input[aria-label="傾斜 °滑桿"]'), '-12.5');
    expect(changes.at(-1)).toEqual({ widthPercent: 100, heightPercent: 100, slant: -12.5 });
    await mounted.rerender(
      <GlyphShapeControls style={{ glyphShape: { widthPercent: 100, heightPercent: 100, slant: -12.5 } }} onChange={(change) => changes.push(change.glyphShape)} />,
    );
    await setValue(find<HTMLInputElement>(mounted.container, 'input[aria-label="傾斜 °滑桿"]'), '0');
    expect(changes.at(-1)).toBeUndefined();
    expect(changes).toHaveLength(2);
  });
});
