// The editor page's look: theme tokens, compact density, keyboard focus, reduced motion and the
// stacking of maximised and fullscreen previews, read back from the built page's computed styles.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pagesInBrowser } from './pagesInBrowser';

// Puts a piece of markup into the page (replacing the previous one) so the sheets style it. The
// editor's own root is set aside so that only the fixture takes up the window.
async function mount(page: Page, html: string): Promise<void> {
  await page.evaluate((markup) => {
    document.getElementById('root')?.style.setProperty('display', 'none');
    document.getElementById('theme-fixture')?.remove();
    const host = document.createElement('div');
    host.id = 'theme-fixture';
    host.innerHTML = markup;
    document.body.append(host);
  }, html);
}

async function style(page: Page, selector: string, property: string): Promise<string> {
  return page.$eval(selector, (el, prop) => getComputedStyle(el).getPropertyValue(prop).trim(), property);
}

async function box(page: Page, selector: string): Promise<{ width: number; height: number }> {
  return page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { width: r.width, height: r.height };
  });
}

// Which fixture element (by id) the pointer would hit in the middle of the window.
async function topmostAtCentre(page: Page): Promise<string | null> {
  return page.evaluate(() => {
    const hit = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return hit?.closest('[id]')?.id ?? null;
  });
}

describe('editor theme', () => {
  const site = pagesInBrowser();
  let page: Page;

  beforeAll(async () => {
    page = await site.context.newPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
  });

  beforeEach(async () => {
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.mouse.move(1390, 890);
  });

  it('sets every theme token on the root in the dark colour scheme', async () => {
    const tokens: Array<[string, string]> = [
      ['--bg', '#101114'],
      ['--panel', '#191c22'],
      ['--panel-soft', '#222733'],
      ['--line', '#333a46'],
      ['--text', '#f3efe7'],
      ['--muted', '#a0a8b4'],
      ['--accent', '#42d1b6'],
      ['--warn', '#f0bf55'],
      ['--clip-video', '#26456e'],
      ['--clip-audio', '#1e3759'],
      ['--timeline-track-label-width', '96px'],
      ['--ui-font', '-apple-system, BlinkMacSystemFont, "SF Pro Text", "PingFang TC", "Noto Sans TC", "Microsoft JhengHei", sans-serif'],
      ['--ui-font-mono', '"SFMono-Regular", "SF Mono", Menlo, Monaco, Consolas, monospace'],
      ['--ui-type-caption', '10px'],
      ['--ui-type-helper', '11px'],
      ['--ui-type-control', '12px'],
      ['--ui-type-body', '13px'],
      ['--ui-type-section', '14px'],
      ['--ui-type-panel', '16px'],
      ['--ui-type-page', '18px'],
      ['--ui-weight-regular', '400'],
      ['--ui-weight-medium', '500'],
      ['--ui-weight-semibold', '600'],
      ['--ui-weight-bold', '700'],
      ['--ui-leading-tight', '1.2'],
      ['--ui-leading-control', '1.3'],
      ['--ui-leading-body', '1.5'],
      ['--ui-space-1', '4px'],
      ['--ui-space-2', '8px'],
      ['--ui-space-3', '10px'],
      ['--ui-space-4', '12px'],
      ['--ui-space-5', '16px'],
      ['--ui-radius-control', '6px'],
      ['--ui-radius-panel', '8px'],
      ['--ui-control-height-sm', '28px'],
      ['--ui-control-height', '34px'],
      ['--ui-surface', '#181b20'],
      ['--ui-surface-raised', '#1d2128'],
      ['--ui-surface-control', '#11151b'],
      ['--ui-border', '#303642'],
      ['--ui-border-strong', '#3b4350'],
      ['--ui-text-primary', '#f0f2f5'],
      ['--ui-text-secondary', '#a6aeba'],
      ['--ui-text-tertiary', '#7f8997'],
    ];
    const names = tokens.map(([name]) => name);
    const actual = await page.evaluate((list) => {
      const root = getComputedStyle(document.documentElement);
      return list.map((name) => [name, root.getPropertyValue(name).trim()]);
    }, names);
    expect(actual).toEqual(tokens);
    expect(await style(page, 'html', 'color-scheme')).toBe('dark');
    // The two indicator colours that components read without a fallback resolve to real colours.
    await mount(page, '<i id="good" style="color: var(--good)"></i><i id="curve" style="color: var(--curve-channel-color)"></i>');
    expect(await style(page, '#good', 'color')).toBe('rgb(95, 224, 168)');
    expect(await style(page, '#curve', 'color')).toBe('rgb(66, 209, 182)');
  });

  it.each([
    ['--accent', '#6ee7d0', 'rgb(66, 209, 182)'],
    ['--muted', '#8c959f', 'rgb(160, 168, 180)'],
    ['--line', '#4d5565', 'rgb(51, 58, 70)'],
    ['--text', '#e7e9ef', 'rgb(243, 239, 231)'],
    ['--panel', '#1d222b', 'rgb(25, 28, 34)'],
  ])('a rule reading %s with the fallback %s gets the token itself', async (token, fallback, want) => {
    await mount(page, `<div class="app-shell ui-compact"><span id="probe" style="color: var(${token}, ${fallback})">字</span></div>`);
    expect(await style(page, '#probe', 'color')).toBe(want);
  });

  const shellMarkup = (compact: boolean): string => `
    <div class="app-shell${compact ? ' ui-compact' : ''}">
      <section class="panel" id="panel">
        <h2 class="panel-title">素材庫</h2>
        <input id="field" type="text" value="00:00:12:05 片段">
        <select id="choice"><option>16:9</option></select>
      </section>
      <div class="editor-grid docked-workspace-host" id="host">
        <div class="docked-workspace">
          <div class="docked-split docked-split-row">
            <div class="docked-split-cell" style="flex-grow: 0.4">
              <section class="docked-stack" id="stack">
                <div class="docked-tabstrip" id="tabstrip">
                  <div class="docked-tab docked-tab-active" id="tab" role="tab"><span class="docked-tab-label">預覽</span><button class="docked-tab-close">✕</button></div>
                </div>
                <div class="docked-stack-body"></div>
              </section>
            </div>
            <div class="docked-splitter" id="splitter" role="separator"></div>
            <div class="docked-split-cell" style="flex-grow: 0.6"><section class="docked-stack"></section></div>
          </div>
        </div>
      </div>
    </div>`;

  it.each([
    { compact: false, field: 34, panelRadius: '8px', tabstrip: 30, splitter: 5, hostPadding: '6px', stackRadius: '8px', tabPadding: '12px' },
    { compact: true, field: 28, panelRadius: '5px', tabstrip: 24, splitter: 3, hostPadding: '2px', stackRadius: '5px', tabPadding: '9px' },
  ])('compact $compact: fields $field px, panel radius $panelRadius, tab strips $tabstrip px, splitters $splitter px', async (want) => {
    await mount(page, shellMarkup(want.compact));
    expect((await box(page, '#field')).height).toBe(want.field);
    expect((await box(page, '#choice')).height).toBe(want.field);
    expect(await style(page, '#panel', 'border-top-left-radius')).toBe(want.panelRadius);
    expect((await box(page, '#tabstrip')).height).toBe(want.tabstrip);
    expect((await box(page, '#splitter')).width).toBe(want.splitter);
    expect(await style(page, '#host', 'padding-top')).toBe(want.hostPadding);
    expect(await style(page, '#stack', 'border-top-left-radius')).toBe(want.stackRadius);
    expect(await style(page, '#tab', 'padding-left')).toBe(want.tabPadding);
  });

  it.each([
    { frame: 'app-shell', workspace: 'floating-workspace', height: 900 - 8 - 12 - 22 },
    { frame: 'app-shell app-shell--docked', workspace: 'docked-workspace-host', height: 900 - 22 },
  ])('$frame fits the window with its status line, the workspace $height px tall', async ({ frame, workspace, height }) => {
    await mount(
      page,
      `<div class="${frame}">
        <div class="editor-grid ${workspace}" id="workspace"></div>
        <p class="app-status-line" role="status">已儲存</p>
      </div>`,
    );
    expect((await box(page, '#workspace')).height).toBe(height);
    expect(await page.evaluate(() => document.documentElement.scrollHeight)).toBe(900);
  });

  it('outlines buttons and fields focused from the keyboard, not after a click', async () => {
    // Tab from a button belongs to the editor (it selects the next clip group); from a text field it
    // moves the focus, so the walk starts in a field.
    await mount(page, '<input id="start" type="text"><input id="second" type="text"><button id="first" type="button">套用</button>');
    await page.click('#first');
    expect(await style(page, '#first', 'outline-style')).toBe('none');

    await page.focus('#start');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('second');
    const outline = async (selector: string) => ({
      style: await style(page, selector, 'outline-style'),
      width: await style(page, selector, 'outline-width'),
      color: await style(page, selector, 'outline-color'),
      offset: await style(page, selector, 'outline-offset'),
    });
    const accentRing = { style: 'solid', width: '2px', color: 'rgba(66, 209, 182, 0.82)', offset: '2px' };
    expect(await outline('#second')).toEqual(accentRing);
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('first');
    expect(await outline('#first')).toEqual(accentRing);
  });

  it('plays a hovered preview card, and holds it still and unmoved when reduced motion is asked for', async () => {
    const card = `
      <div class="motion-preview-host" id="card" tabindex="0" style="width: 200px; height: 120px">
        <div class="motion-preview-enter motion-preview-pop" id="enter">
          <div class="motion-preview-loop motion-preview-loop-float" id="loop"><span>字卡</span></div>
        </div>
      </div>`;
    await mount(page, card);
    expect(await style(page, '#enter', 'animation-name')).toBe('none');
    await page.hover('#card');
    expect(await style(page, '#enter', 'animation-name')).not.toBe('none');
    expect(await style(page, '#loop', 'animation-name')).not.toBe('none');

    await page.emulateMedia({ reducedMotion: 'reduce' });
    await mount(page, card);
    await page.hover('#card');
    for (const id of ['#enter', '#loop']) {
      expect(await style(page, id, 'animation-name')).toBe('none');
      expect(await style(page, id, 'transform')).toBe('none');
      expect(await style(page, id, 'opacity')).toBe('1');
    }
  });

  it.each([
    { width: 1200, labels: true, square: false, scrolls: false },
    { width: 1000, labels: false, square: true, scrolls: false },
    { width: 600, labels: false, square: true, scrolls: true },
  ])('a monitor header $width px wide: labels $labels, square buttons $square, sideways scrolling $scrolls', async (want) => {
    const action = '<button class="monitor-header-action"><span>◎</span><span class="monitor-header-action-label">場景特效</span></button>';
    await mount(
      page,
      `<div class="monitor-header" style="width: ${want.width}px">
        <div class="monitor-header-controls" id="controls">
          <span class="monitor-format-trigger" style="width: 200px">1920×1080 · 30 fps</span>
          <select class="monitor-display-select"><option>好</option></select>
          ${action.replace('monitor-header-action"', 'monitor-header-action" id="action"')}${action.repeat(13)}
        </div>
      </div>`,
    );
    const label = await page.$eval('#action .monitor-header-action-label', (el) => getComputedStyle(el).display);
    expect(label !== 'none').toBe(want.labels);
    const action0 = await box(page, '#action');
    expect(action0.width === 30 && action0.height === 30).toBe(want.square);
    const controls = await page.$eval('#controls', (el) => ({
      overflows: el.scrollWidth > el.clientWidth,
      overflowX: getComputedStyle(el).overflowX,
      scrollBar: (el as HTMLElement).offsetHeight - el.clientHeight,
    }));
    expect(controls.overflowX === 'auto' && controls.overflows).toBe(want.scrolls);
    expect(controls.scrollBar).toBe(0);
  });

  // The small icon buttons of both workspaces: teal under the pointer where they reset or extract, red
  // where they close, and the same box as at rest.
  const resetTint = ['rgba(66, 209, 182, 0.18)', 'rgb(124, 232, 208)'];
  const closeTint = ['rgba(255, 107, 107, 0.18)', 'rgb(255, 138, 138)'];
  it.each([
    ['floating-panel-button floating-panel-reset', ...resetTint],
    ['floating-panel-tab-extract', ...resetTint],
    ['docked-reset', ...resetTint],
    ['floating-panel-button floating-panel-close', ...closeTint],
    ['docked-tab-close', ...closeTint],
  ])('the workspace button "%s" takes its tint under the pointer and keeps its box', async (classes, background, color) => {
    // A docked tab shows its close button only while it is the active tab.
    await mount(page, `<div style="padding: 40px" class="docked-tab docked-tab-active"><button type="button" class="${classes}" id="icon">×</button></div>`);
    const look = () =>
      page.$eval('#icon', (el) => {
        const css = getComputedStyle(el);
        const rect = el.getBoundingClientRect();
        return { background: css.backgroundColor, color: css.color, display: css.display, width: rect.width, height: rect.height };
      });
    const rest = await look();
    expect(rest.background).toBe('rgba(0, 0, 0, 0)');
    await page.hover('#icon');
    await expect.poll(look).toEqual({ ...rest, background, color });
  });

  it.each([
    { viewport: 1400, columns: 3 },
    { viewport: 1120, columns: 1 },
  ])('the plain editor grid has $columns column(s) in a $viewport px window', async ({ viewport, columns }) => {
    await page.setViewportSize({ width: viewport, height: 900 });
    try {
      await mount(page, '<div class="editor-grid" id="grid"><section class="panel" data-panel-id="media-bin"></section></div>');
      const tracks = (await style(page, '#grid', 'grid-template-columns')).split(' ');
      expect(tracks).toHaveLength(columns);
    } finally {
      await page.setViewportSize({ width: 1400, height: 900 });
    }
  });

  it('keeps a maximised preview above every floating panel, the fullscreen viewer above it, and a top-layer dialog above both', async () => {
    await mount(
      page,
      `<div class="app-shell">
        <nav class="editor-menu-bar">
          <div class="editor-menu">
            <button class="editor-menu-button" aria-expanded="true">檔案</button>
            <div class="editor-menu-popover" id="menu" role="menu" style="height: 200px"></div>
          </div>
        </nav>
        <div class="editor-grid floating-workspace">
          <div class="floating-panel" id="front-panel" style="left: 0; top: 0; width: 100%; height: 100%; z-index: 5000">
            <div class="floating-panel-body"></div>
          </div>
          <div class="floating-panel" id="monitor-panel" style="left: 10px; top: 10px; width: 300px; height: 200px; z-index: 20">
            <div class="floating-panel-body"><section class="panel program-monitor" id="monitor"></section></div>
          </div>
          <div class="floating-panel" id="viewer-panel" style="left: 10px; top: 10px; width: 300px; height: 200px; z-index: 30">
            <div class="floating-panel-body"><div class="program-viewer" id="viewer"></div></div>
          </div>
        </div>
      </div>`,
    );
    expect(await topmostAtCentre(page)).toBe('front-panel');
    // However high a panel has been raised, an open menu of the page stays above it.
    const menu = await page.$eval('#menu', (el) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.bottom - 10);
      return hit?.closest('[id]')?.id ?? null;
    });
    expect(menu).toBe('menu');

    await page.$eval('#monitor', (el) => el.classList.add('preview-maximized'));
    expect(await topmostAtCentre(page)).toBe('monitor');

    await page.$eval('#viewer', (el) => el.classList.add('preview-fullscreen'));
    expect(await topmostAtCentre(page)).toBe('viewer');

    await page.evaluate(() => {
      const dialog = document.createElement('dialog');
      dialog.className = 'app-modal-top-layer';
      dialog.innerHTML = '<div class="modal-backdrop" id="backdrop"><div class="settings-dialog" id="settings">設定</div></div>';
      document.getElementById('theme-fixture')?.append(dialog);
      dialog.showModal();
    });
    expect(await topmostAtCentre(page)).toBe('settings');
    const settings = await box(page, '#settings');
    expect(settings.width).toBe(520);
  });
});
