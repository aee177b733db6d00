// Times the font picker's search, keystroke by keystroke, over a machine-sized face list (600
// families of 5 faces, a third with localised names): from the search field's input event to the
// filtered list laid out. The same bundle runs in headless Chromium and in the editor's web view.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import baseCss from '../../pages/theme/base.css?inline';
import pickerCss from '../../titles/ui/fonts/components/FontPicker/FontPicker.css?inline';
import { FontPicker } from '../../titles/ui/fonts/components/FontPicker/FontPicker.tsx';
import type { SystemFontFace } from '../../titles/ui/fonts/model/fontOptions.ts';

export interface FontSearchBenchOptions {
  readonly rounds: number;
  readonly query: string;
}

export interface FontSearchBenchResult {
  readonly faceCount: number;
  readonly entryCount: number;
  /** Milliseconds per keystroke, every keystroke of every round. */
  readonly keystrokes: readonly number[];
  /** Entries left after the whole query. */
  readonly matches: number;
  readonly problems: readonly string[];
}

const STYLES = ['Light', 'Regular', 'Medium', 'Bold', 'Bold Italic'];
const WORDS = ['Noto', 'Sans', 'Serif', 'Grotesk', 'Mono', 'Display', 'Rounded', 'Slab', 'Hand', 'Classic'];

export function benchFaces(): SystemFontFace[] {
  const faces: SystemFontFace[] = [];
  for (let i = 0; i < 600; i += 1) {
    const family = `${WORDS[i % 10]} ${WORDS[(i * 3 + 1) % 10]} ${i}`;
    const localizedFamily = i % 3 === 0 ? `字型${i}號` : family;
    for (const style of STYLES)
      faces.push({ family, localizedFamily, postscriptName: `${family.replace(/ /g, '')}-${style.replace(/ /g, '')}`, style, localizedStyle: style });
  }
  return faces;
}

const painted = () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

function typeInto(input: HTMLInputElement, value: string): void {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

export async function runFontSearchBench(options: FontSearchBenchOptions): Promise<FontSearchBenchResult> {
  const problems: string[] = [];
  if (!document.getElementById('font-search-bench-css')) {
    const style = document.createElement('style');
    style.id = 'font-search-bench-css';
    style.textContent = `${baseCss}\n${pickerCss}`;
    document.head.appendChild(style);
  }
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;left:0;top:0;width:420px;height:900px;';
  document.body.appendChild(host);
  const faces = benchFaces();
  const families = [...new Set(faces.map((face) => face.family))];
  const root = createRoot(host);
  flushSync(() =>
    root.render(
      createElement(FontPicker, {
        value: families[0],
        favorites: [],
        systemFamilies: families,
        status: 'ready',
        faces,
        onChange: () => undefined,
        onToggleFavorite: () => undefined,
        defaultOpen: true,
      }),
    ),
  );
  const allTab = [...host.querySelectorAll<HTMLButtonElement>('[role="tab"]')].find((tab) => tab.textContent?.startsWith('所有字型'));
  if (!allTab) problems.push('no 所有字型 tab');
  flushSync(() => allTab?.click());
  await painted();
  const entryCount = host.querySelectorAll('[role="option"]').length;
  const input = host.querySelector<HTMLInputElement>('input[type="search"]');
  const keystrokes: number[] = [];
  let matches = 0;
  if (!input) problems.push('no search field');
  for (let round = 0; input && round < options.rounds; round += 1) {
    for (let length = 1; length <= options.query.length; length += 1) {
      const begin = performance.now();
      typeInto(input, options.query.slice(0, length));
      void host.offsetHeight;
      keystrokes.push(performance.now() - begin);
      await painted();
    }
    matches = host.querySelectorAll('[role="option"]').length;
    typeInto(input, '');
    await painted();
  }
  if (matches === 0) problems.push(`no entry matched ${JSON.stringify(options.query)}`);
  root.unmount();
  host.remove();
  return { faceCount: faces.length, entryCount, keystrokes, matches, problems };
}
