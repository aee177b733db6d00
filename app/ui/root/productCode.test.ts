// The page code runs every user operation through the action registry: nothing outside tests makes a
// key press of its own, or sends a window event, to set an operation off.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = join(import.meta.dirname, '..', '..', '..');
const FOLDERS = ['app', 'project', 'editing', 'preview', 'titles', 'pages', 'camera', 'update'];
const SKIPPED = /(^|\/)(node_modules|generated|testing|lab)(\/|$)|\.test\.tsx?$/;

function pageSources(folder: string): string[] {
  const found: string[] = [];
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (SKIPPED.test(relative(ROOT, path))) continue;
      if (entry.isDirectory()) walk(path);
      else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts')) found.push(path);
    }
  };
  walk(join(ROOT, folder));
  return found;
}

/** What starts an operation behind the registry's back. */
const FORBIDDEN: readonly [string, RegExp][] = [
  ['a key press made by the page', /\bKeyboardEvent\s*\(/],
  ['a custom window event', /\bnew\s+CustomEvent\s*\(/],
  ['an event sent to the window', /\bwindow\.dispatchEvent\s*\(/],
];

describe('the page code', () => {
  it('makes no key presses and sends no window events of its own', () => {
    const sources = FOLDERS.flatMap(pageSources);
    expect(sources.length).toBeGreaterThan(100);
    const hits: string[] = [];
    for (const path of sources) {
      const lines = readFileSync(path, 'utf8').split('\n');
      lines.forEach((line, index) => {
        for (const [what, pattern] of FORBIDDEN) if (pattern.test(line)) hits.push(`${relative(ROOT, path)}:${index + 1}: ${what}`);
      });
    }
    expect(hits).toEqual([]);
  });

  it.each([
    ['const event = new KeyboardEvent("keydown", { key: "z" });', 'a key press made by the page'],
    ['const e = new view.KeyboardEvent("keydown", init);', 'a key press made by the page'],
    ["window.dispatchEvent(new CustomEvent('korvel-open'));", 'a custom window event'],
    ["window.dispatchEvent(new Event('korvel-open-ai-workbench'));", 'an event sent to the window'],
  ])('would catch %s', (line, what) => {
    expect(FORBIDDEN.filter(([, pattern]) => pattern.test(line)).map(([name]) => name)).toContain(what);
  });
});
