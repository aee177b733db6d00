import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pagesInBrowser } from './pagesInBrowser';

const LAYOUT_KEY = 'docked-workspace-layout-v1';

const stack = (id: string, panels: string[]) => ({ kind: 'stack', id, panels, active: panels[0] });
const split = (id: string, dir: string, children: unknown[], sizes: number[]) => ({ kind: 'split', id, dir, children, sizes });

describe('docked workspace in a browser', () => {
  const site = pagesInBrowser();

  // Opens the editor page at 1600 × 900 with the workspace storage replaced by `layout` (or emptied).
  async function openEditor(layout?: unknown): Promise<Page> {
    const page = await site.context.newPage();
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.addInitScript(
      ([key, value]) => {
        localStorage.clear();
        if (value) localStorage.setItem(key, value);
      },
      [LAYOUT_KEY, layout === undefined ? '' : JSON.stringify(layout)] as const,
    );
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.locator('.docked-workspace .docked-stack').first().waitFor({ state: 'visible', timeout: 10_000 });
    return page;
  }

  // The drawn stacks in page order, each as its id and tab labels.
  function drawnStacks(page: Page): Promise<{ id: string; tabs: string[] }[]> {
    return page.$$eval('.docked-stack', (stacks) =>
      stacks.map((s) => ({
        id: (s as HTMLElement).dataset.stackId ?? '',
        tabs: [...s.querySelectorAll('.docked-tab-label')].map((t) => t.textContent ?? ''),
      })),
    );
  }

  async function storedTree(page: Page): Promise<string> {
    return JSON.stringify(JSON.parse((await page.evaluate((key) => localStorage.getItem(key), LAYOUT_KEY)) ?? 'null').tree);
  }

  it('draws a stored tree without its repeated timeline panel and with the missing export panel', async () => {
    const page = await openEditor({
      tree: split(
        'root',
        'col',
        [
          split(
            'top',
            'row',
            [
              stack('left', ['media-bin', 'marker-index-panel', 'side-workspace', 'timeline-panel']),
              stack('monitor', ['program-monitor']),
              stack('props', ['inspector-panel', 'plugin-panel', 'text-style-panel', 'text-motion-panel']),
            ],
            [0.22, 0.52, 0.26],
          ),
          stack('timeline', ['timeline-panel']),
        ],
        [0.58, 0.42],
      ),
      activePresetId: null,
    });
    // The timeline stack only repeated a panel: it is gone. The marker index and plug-in panels are
    // hidden by default. The timeline's tab carries the active sequence's name.
    expect(await drawnStacks(page)).toEqual([
      { id: 'left', tabs: ['素材庫', 'API', '序列 1'] },
      { id: 'monitor', tabs: ['預覽'] },
      { id: 'props', tabs: ['檢查器', '樣式庫', '文字動作', '輸出'] },
    ]);
    expect(await page.locator('.docked-stack-top-left .docked-project-label').textContent()).toBe('未命名專案');
    expect(await storedTree(page)).not.toContain('"timeline"');
    await page.close();
  });

  it('stops a splitter where its neighbour would get smaller than 140 px', async () => {
    const page = await openEditor();
    const splitter = page.locator('.docked-split[data-split-id="top"] > .docked-splitter').first();
    const box = (await splitter.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(2, box.y + box.height / 2, { steps: 5 });
    expect(await splitter.getAttribute('class')).toContain('is-resizing');
    await page.mouse.up();

    const leftWidth = (await page.locator('.docked-split-cell:has(> .docked-stack[data-stack-id="left"])').boundingBox())!.width;
    expect(Math.abs(leftWidth - 140)).toBeLessThanOrEqual(1);
    // The stored size is the committed one.
    const top = JSON.parse(await storedTree(page)).children[0];
    const rowWidth = (await page.locator('.docked-split[data-split-id="top"]').boundingBox())!.width;
    const splitterWidth = box.width;
    expect(Math.abs(top.sizes[0] * (rowWidth - 2 * splitterWidth) - 140)).toBeLessThanOrEqual(1);
    await page.close();
  });

  it('splits a stack when a tab is dropped on its edge, and leaves it alone when Escape aborts', async () => {
    const page = await openEditor();
    const tab = page.locator('.docked-tab[data-panel-id="export-panel"]');
    const monitor = (await page.locator('.docked-stack[data-stack-id="monitor"]').boundingBox())!;
    const target = { x: monitor.x + monitor.width * 0.1, y: monitor.y + monitor.height / 2 };

    const drag = async () => {
      const from = (await tab.boundingBox())!;
      await page.mouse.move(from.x + 12, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(target.x, target.y, { steps: 8 });
    };

    await drag();
    expect(await page.locator('.docked-ghost').textContent()).toBe('輸出');
    // The preview's box slides into place.
    const preview = page.locator('.docked-drop-preview');
    await expect.poll(async () => (await preview.boundingBox())?.width).toBeCloseTo(monitor.width * 0.4, 0);
    expect((await preview.boundingBox())!.x).toBeCloseTo(monitor.x, 0);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    expect(await page.locator('.docked-ghost').count()).toBe(0);
    expect((await drawnStacks(page)).map((s) => s.id)).toEqual(['left', 'monitor', 'props', 'timeline']);

    await drag();
    await page.mouse.up();
    const stacks = await drawnStacks(page);
    expect(stacks.map((s) => s.tabs)).toEqual([['素材庫', 'API'], ['輸出'], ['預覽'], ['檢查器', '樣式庫', '文字動作'], ['序列 1']]);
    // The new stack takes 40 % of the monitor's former width, beside the monitor in the top row.
    const cell = (id: string) => page.locator(`.docked-split-cell:has(> .docked-stack[data-stack-id="${id}"])`).boundingBox();
    const made = (await cell(stacks[1].id))!;
    const rest = (await cell('monitor'))!;
    expect(made.width / (made.width + rest.width)).toBeCloseTo(0.4, 2);
    expect(await page.locator('.docked-split[data-split-id="top"] > .docked-split-cell').count()).toBe(4);
    await page.close();
  });
});
