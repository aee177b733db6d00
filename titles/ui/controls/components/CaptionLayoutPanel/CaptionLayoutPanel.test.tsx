// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { TextCaptionLayout } from '../../../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { button, click, find, setValue } from '../../testing/events.ts';
import { CaptionLayoutPanel } from './CaptionLayoutPanel.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const long = '這是一段非常非常長的字幕'.repeat(6);

describe('CaptionLayoutPanel', () => {
  it('is closed and says "關閉" while off, and switching on reports the layout', async () => {
    const changes: TextCaptionLayout[] = [];
    const root = (await mount(<CaptionLayoutPanel style={normalizeTextStyle({})} text="短句" onChange={(change) => changes.push(change.captionLayout)} />)).container;
    const details = find<HTMLDetailsElement>(root, 'details');
    expect(details.open).toBe(false);
    expect(find(root, 'summary').textContent).toBe('字幕智慧排版關閉');
    await click(find(root, '.caption-layout-switch input'));
    expect(changes).toEqual([{ enabled: true, wrapMode: 'auto', maxLines: 2, preferredCharactersPerLine: 36, safeAreaMode: 'auto' }]);
  });

  it('shows the settings and offers a split preview of an overflowing caption only when the host can', async () => {
    const changes: TextCaptionLayout[] = [];
    const splits: number[] = [];
    const style = normalizeTextStyle({ fontSize: 60, captionLayout: { enabled: true } });
    const mounted = await mount(
      <CaptionLayoutPanel
        style={style}
        text={long}
        canvasSize={{ width: 1080, height: 1920 }}
        onChange={(change) => changes.push(change.captionLayout)}
        onPreviewSplit={(size) => splits.push(size)}
      />,
    );
    const root = mounted.container;
    expect(find<HTMLDetailsElement>(root, 'details').open).toBe(true);
    expect(find(root, 'summary').textContent).toBe('字幕智慧排版直式社群 · 最多 2 行');
    expect(root.textContent).toContain('這段超過 2 行的舒適閱讀量。系統不會自動改動字幕。');
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="最多行數"]'), '1');
    expect(changes.at(-1)?.maxLines).toBe(1);
    await click(button(root, '預覽拆成短節拍'));
    const capacity = Number(/約 (\d+) 個中文字／行/.exec(root.textContent ?? '')?.[1]);
    expect(splits).toEqual([Math.max(4, capacity * 2)]);
    await mounted.rerender(<CaptionLayoutPanel style={style} text={long} canvasSize={{ width: 1080, height: 1920 }} onChange={() => {}} />);
    expect(root.textContent).not.toContain('預覽拆成短節拍');
  });
});
