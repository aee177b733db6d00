import { describe, expect, it } from 'vitest';
import { pagesInBrowser } from './pagesInBrowser';

// The built editor page's shell: which sheets and modules it names, and in which order.
describe('editor page shell', () => {
  const site = pagesInBrowser();

  it('loads the base, titles and editor sheets in that order and preloads the modules its entry imports', async () => {
    const page = await site.context.newPage();
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    const shell = await page.evaluate(() => {
      const attributes = (selector: string) =>
        [...document.querySelectorAll(selector)].map((element) => ({
          href: element.getAttribute('href') ?? element.getAttribute('src') ?? '',
          crossorigin: element.getAttribute('crossorigin'),
        }));
      // Each sheet named by a rule only its source defines: the base tokens, the titles controls,
      // the editor's in-page menu bar.
      const sources = [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].map((link) => {
        const text = [...(link.sheet?.cssRules ?? [])].map((rule) => rule.cssText).join('\n');
        return [text.includes('--bg:') && 'base', text.includes('.style-library-segmented') && 'titles', text.includes('.editor-menu-bar') && 'editor'].filter(Boolean);
      });
      return { sources, sheets: attributes('link[rel="stylesheet"]'), preloads: attributes('link[rel="modulepreload"]'), entry: attributes('script[type="module"]') };
    });
    expect(shell.sources).toEqual([['base'], ['titles'], ['editor']]);
    expect(shell.entry).toHaveLength(1);
    for (const link of [...shell.sheets, ...shell.preloads, ...shell.entry]) {
      expect(link.href).toMatch(/^\.\/assets\/[^/]+\.(css|js)$/);
      expect(link.crossorigin).toBe('');
    }

    // Every module the entry needs before it runs (what it imports statically, and what those import)
    // is preloaded, and nothing else.
    const staticImports = async (href: string): Promise<string[]> => {
      const text = await (await page.request.get(new URL(href, `${site.origin}/`).href)).text();
      return [...text.matchAll(/(?:^|[;}\s])import\s*(?:[\w${}*,\s]+from\s*)?["'](\.\/[^"']+\.js)["']/g)].map((match) => `./assets/${match[1].slice(2)}`);
    };
    const needed = new Set<string>();
    const pending = await staticImports(shell.entry[0].href);
    expect(pending.length).toBeGreaterThan(0);
    while (pending.length > 0) {
      const href = pending.pop()!;
      if (needed.has(href)) continue;
      needed.add(href);
      pending.push(...(await staticImports(href)));
    }
    expect(new Set(shell.preloads.map((link) => link.href))).toEqual(needed);
    await page.close();
  });
});
