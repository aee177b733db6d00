// @vitest-environment happy-dom
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { normalizeTextStyle, type TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { click, find, setValue } from '../../testing/events.ts';
import { CalloutSection } from './CalloutSection.tsx';
import { FramePanel, type FrameChange } from './FramePanel.tsx';
import { TailControls } from './TailControls.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

async function panel(input: object) {
  const changes: FrameChange[] = [];
  let style = normalizeTextStyle(input);
  function Host() {
    const [value, setStyle] = useState<TextStyle>(style);
    return (
      <FramePanel
        style={value}
        text="你好世界"
        canvasSize={{ width: 1920, height: 1080 }}
        onChange={(change) => {
          changes.push(change);
          style = normalizeTextStyle({ ...style, ...change });
          setStyle(style);
        }}
      />
    );
  }
  const root = (await mount(<Host />)).container;
  const pressed = () => [...root.querySelectorAll('.frame-shape[aria-pressed="true"]')].map((shape) => shape.getAttribute('data-shape'));
  const sliders = () => [...root.querySelectorAll('input[type="range"]')].map((input) => input.getAttribute('aria-label')!.replace('滑桿', ''));
  return { root, changes, pressed, sliders, current: () => style };
}

describe('FramePanel', () => {
  it('"顯示框" on a 200 px style without a frame gives the cream frame; off keeps the frame', async () => {
    const { root, pressed, current } = await panel({ fontSize: 200, backgroundBox: { enabled: false } });
    expect(find<HTMLInputElement>(root, '.frame-panel-switch input').checked).toBe(false);
    expect(pressed()).toEqual([]);
    await click(find(root, '.frame-panel-switch input'));
    expect(current().backgroundBox).toMatchObject({ enabled: true, borderRadius: 80, color: '#FFF9ED' });
    expect(current().backgroundBox.paddingX).toBeGreaterThanOrEqual(56);
    expect(current().callout).toMatchObject({ enabled: true, width: 100, height: 70, frame: { cornerRadius: 80, fit: 'text' } });
    expect(pressed()).toEqual(['speech']);
    await click(find(root, '.frame-panel-switch input'));
    expect(current().callout).toMatchObject({ enabled: false, frame: { cornerRadius: 80 } });
    expect(pressed()).toEqual([]);
  });

  it('draws six shape previews and switches the frame on with the chosen shape', async () => {
    const { root, pressed, current } = await panel({ fontSize: 100 });
    const shapes = root.querySelectorAll('[aria-label="六種框形狀"] .frame-shape');
    expect(shapes).toHaveLength(6);
    for (const shape of shapes) expect(shape.querySelector('svg[data-text-frame] path')).not.toBeNull();
    await click(find(root, '.frame-shape[data-shape="label"]'));
    expect(current().callout).toMatchObject({ enabled: true, shape: 'label', frame: { fit: 'text' } });
    expect(pressed()).toEqual(['label']);
    expect(root.textContent).toContain('尖角方向');
  });

  it('rounds box and frame corners together on a framed speech bubble, and offers roughness for the hand shape', async () => {
    const { root, sliders, current } = await panel({
      fontSize: 100,
      callout: { enabled: true, shape: 'speech', frame: { cornerRadius: 700 } },
      backgroundBox: { enabled: true },
    });
    expect(find<HTMLInputElement>(root, 'input[aria-label="圓角大小滑桿"]').max).toBe('700');
    await setValue(find<HTMLInputElement>(root, 'input[aria-label="圓角大小滑桿"]'), '30');
    expect(current().backgroundBox.borderRadius).toBe(30);
    expect(current().callout.frame?.cornerRadius).toBe(30);
    await click(find(root, '.frame-shape[data-shape="hand"]'));
    expect(sliders()).toContain('手繪起伏');
    expect(sliders()).not.toContain('圓角大小');
  });

  it('shows the size controls of each fit, and fits the frame to the measured text', async () => {
    const { root, sliders, current } = await panel({ fontSize: 100, callout: { enabled: true, frame: {} }, backgroundBox: { enabled: true } });
    expect(sliders()).toContain('文字最大寬度');
    expect(sliders()).not.toContain('框固定寬度');
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="框尺寸連結"]'), 'manual');
    const frame = current().callout.frame!;
    expect(frame.fit).toBe('manual');
    expect(frame.width).toBeGreaterThan(24);
    expect(frame.width).not.toBe(640);
    expect(sliders()).toEqual(expect.arrayContaining(['框固定寬度', '框固定高度']));
    expect(sliders()).not.toContain('文字最大寬度');
    expect(sliders()).not.toContain('上下留白');
    expect(find<HTMLInputElement>(root, 'input[aria-label="框固定寬度滑桿"]').max).toBe('1920');
  });

  it('applies a colour preset with its text colour, and shows other colour forms as the defaults', async () => {
    const { root, current } = await panel({ fontSize: 100, backgroundBox: { color: 'rgba(0,0,0,0.5)', borderColor: 'black' } });
    expect(find<HTMLInputElement>(root, 'input[aria-label="框填色"]').value).toBe('#fff9ed');
    expect(find<HTMLInputElement>(root, 'input[aria-label="框線顏色"]').value).toBe('#53647c');
    await click(find(root, 'button[aria-label="套用天空藍配色"]'));
    expect(current().color).toBe('#253F66');
    expect(current().backgroundBox).toMatchObject({ enabled: true, color: '#CDE8FF', borderColor: '#4A80B8', borderWidth: 3 });
  });
});

describe('CalloutSection', () => {
  it('with a style switches the frame on; off leaves the box as it is', async () => {
    const changes: FrameChange[] = [];
    const style = normalizeTextStyle({ fontSize: 200 });
    const root = (await mount(<CalloutSection style={style} onChange={(change) => changes.push(change)} />)).container;
    expect(root.querySelector('summary')?.textContent).toBe('對話框形狀關閉');
    await click(find(root, '.frame-panel-switch input'));
    expect(changes.at(-1)?.callout).toMatchObject({ enabled: true, width: 100, height: 70 });
    expect(changes.at(-1)?.backgroundBox).toMatchObject({ enabled: true, borderRadius: 80 });
  });

  it('without a style enables box and callout, a shape bringing a text-sized frame', async () => {
    const changes: FrameChange[] = [];
    const { callout, backgroundBox } = normalizeTextStyle({ callout: { enabled: true } });
    const root = (await mount(<CalloutSection callout={callout} backgroundBox={backgroundBox} onChange={(change) => changes.push(change)} />)).container;
    expect(root.querySelector('summary')?.textContent).toBe('對話框形狀已啟用');
    await click(find(root, '.frame-shape[data-shape="thought"]'));
    expect(changes.at(-1)).toEqual({
      callout: { ...callout, enabled: true, shape: 'thought', frame: { version: 1, fit: 'text', width: 640, height: 180 } },
      backgroundBox: { ...backgroundBox, enabled: true },
    });
    await click(find(root, '.frame-panel-switch input'));
    expect(changes.at(-1)).toEqual({ callout: { ...callout, enabled: false } });
  });
});

describe('TailControls', () => {
  it.each([
    ['speech', ['尾巴位置', '尾巴寬度', '尾巴長度']],
    ['thought', ['氣泡位置', '氣泡大小', '氣泡距離']],
    ['round', []],
    ['hand', []],
  ] as const)('labels the %s tail', async (shape, want) => {
    const { callout } = normalizeTextStyle({ callout: { shape } });
    const root = (await mount(<TailControls callout={callout} onChange={() => {}} />)).container;
    expect([...root.querySelectorAll('input[type="range"]')].map((input) => input.getAttribute('aria-label')!.replace('滑桿', ''))).toEqual(want);
  });

  it('lets a framed tail grow past its slider', async () => {
    const changes: number[] = [];
    const { callout } = normalizeTextStyle({ callout: { width: 300, frame: {} } });
    const root = (await mount(<TailControls callout={callout} onChange={(next) => changes.push(next.width)} />)).container;
    expect(find<HTMLInputElement>(root, 'input[aria-label="尾巴寬度滑桿"]').max).toBe('300');
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="尾巴方向"]'), 'left');
    expect(changes).toEqual([300]);
  });
});
