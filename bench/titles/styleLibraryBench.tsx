// Times the style library panel in a page: its first paint with every built-in card (the default
// preset library and the built-in text packs, each card drawing its artwork), and the latency from a
// card's hover to the program monitor's title drawn with the hovered style (the monitor's own title
// markup over the project the hover preview makes). The same bundle runs in headless Chromium and
// in the editor's web view.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import baseCss from '../../pages/theme/base.css?inline';
import titlesCss from '../../pages/theme/titles.css?inline';
import editorCss from '../../pages/theme/editor.css?inline';
import { normalizeProjectDocument, type ProjectDocument } from '../../project/ui/model/document.ts';
import { canvasSizeForStyleGuide } from '../../project/ui/model/canvas.ts';
import { titleMarkup } from '../../preview/ui/media/PageDrawnLayers.tsx';
import { builtInTextPacks } from '../../pages/ui/textPacks/builtInTextPacks.ts';
import { defaultTextPresetLibrary } from '../../pages/ui/textPresets/builtinPresets.ts';
import { styleThumbnail } from '../../pages/ui/textPresets/presetPreview.ts';
import { buildStyleLibraryItems } from '../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { createStyleLibraryPrefsStore } from '../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { StyleLibraryPanel, type StyleLibraryPanelProps } from '../../editing/ui/styleLibrary/StyleLibraryPanel/StyleLibraryPanel.tsx';
import { styleHoverPreviewProject, type StyleHoverPreview } from '../../editing/ui/styleLibrary/styleLibraryEditing.ts';

export interface StyleLibraryBenchOptions {
  readonly paintRuns: number;
  readonly hoverRuns: number;
  readonly warmUpRuns: number;
}

interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface StyleLibraryBenchResult {
  readonly cardCount: number;
  /** The preset cards in the scrolled view, all drawn at the first paint. */
  readonly drawnInView: number;
  readonly firstPaint: Timing;
  /** From the pointer entering a card to the monitor's title painted in its style (the 140 ms wait included). */
  readonly hoverToPreview: Timing;
  /** The part after the wait: the preview project made, the title drawn and painted. */
  readonly previewWork: Timing;
  readonly problems: readonly string[];
}

const painted = () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

function timing(times: readonly number[]): Timing {
  const sorted = [...times].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return {
    medianMs: sorted.length % 2 === 1 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2,
    minMs: sorted[0] ?? 0,
    maxMs: sorted[sorted.length - 1] ?? 0,
  };
}

function memoryPrefs() {
  let record: unknown;
  return createStyleLibraryPrefsStore({
    read: () => record,
    readable: () => true,
    write: (next) => {
      record = next;
    },
    isDesktop: () => false,
    send: () => undefined,
    listenDesktop: async () => () => undefined,
    listenStorage: () => () => undefined,
  });
}

// Three captions of one subtitle file on V1, the first at the playhead.
function captionProject(): ProjectDocument {
  const caption = (id: string, start: number, text: string) => ({
    id,
    assetId: 'asset_srt',
    trackId: 'v1',
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: text,
    text,
    source: 'user' as const,
    textStyle: { fontSize: 96, color: '#ffffff' },
  });
  return normalizeProjectDocument({
    id: 'bench',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    assets: [{ id: 'asset_srt', type: 'subtitle', name: 'captions.srt', path: '/captions.srt', fps: 30, durationFrames: 180 }],
    clips: [caption('cap_a', 0, '第一句字幕'), caption('cap_b', 60, '第二句字幕'), caption('cap_c', 120, '第三句字幕')],
  });
}

/**
 * The page's three sheets, as the editor page loads them; none where the page has them already (the
 * editor's own web view), so both pages match every element against the same rules.
 */
function addSheets(): HTMLStyleElement[] {
  const loaded = [...document.styleSheets].some((sheet) => {
    try {
      return [...sheet.cssRules].some((rule) => rule.cssText.includes('.style-library-segmented'));
    } catch {
      return false;
    }
  });
  if (loaded) return [];
  return [baseCss, titlesCss, editorCss].map((css) => {
    const sheet = document.createElement('style');
    sheet.textContent = css;
    document.head.append(sheet);
    return sheet;
  });
}

export async function runStyleLibraryBench(options: StyleLibraryBenchOptions): Promise<StyleLibraryBenchResult> {
  const problems: string[] = [];
  const sheets = addSheets();
  const libraryItems = () =>
    buildStyleLibraryItems({ captionTemplates: [], stylePresets: defaultTextPresetLibrary().textStyles, packs: builtInTextPacks() }, styleThumbnail);
  const items = libraryItems();
  const project = captionProject();
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  const targets = { selection: ['cap_a'], group: ['cap_a', 'cap_b', 'cap_c'], track: ['cap_a', 'cap_b', 'cap_c'], trackLabel: 'V1' };
  await document.fonts.ready;

  const host = document.createElement('div');
  host.style.cssText = 'position: fixed; inset: 0 auto auto 0; width: 420px; height: 900px; display: flex; z-index: 100000; background: #101418';
  const monitor = document.createElement('div');
  monitor.style.cssText = 'position: fixed; left: 440px; top: 0; width: 640px; height: 360px; overflow: hidden; z-index: 100000; background: #000';
  document.body.append(host, monitor);

  let onPreview: (preview: StyleHoverPreview | null) => void = () => undefined;
  const props: StyleLibraryPanelProps = {
    items,
    prefs: memoryPrefs(),
    targets,
    textRangeLabel: null,
    onApply: () => undefined,
    onInsertAt: () => false,
    onHoverPreview: (preview) => onPreview(preview),
    onDeleteMine: () => undefined,
    onManagePresets: () => undefined,
    onManagePacks: () => undefined,
    packBinding: null,
  };
  const mountPanel = (entries = items): Root => {
    const root = createRoot(host);
    flushSync(() => root.render(createElement(StyleLibraryPanel, { ...props, items: entries })));
    return root;
  };

  // First paint: from the render call (with entries made afresh, as a newly opened project gives) to
  // the second animation frame after it, every card in view drawn with its artwork.
  const paints: number[] = [];
  let drawnInView = 0;
  for (let run = 0; run < options.warmUpRuns + options.paintRuns; run += 1) {
    const fresh = libraryItems();
    const started = performance.now();
    const root = mountPanel(fresh);
    await painted();
    if (run >= options.warmUpRuns) paints.push(performance.now() - started);
    const cards = host.querySelectorAll('.style-library-card').length;
    if (cards !== fresh.length) problems.push(`${cards} cards drawn of ${fresh.length}`);
    const view = host.querySelector('.style-library-scroll')!.getBoundingClientRect();
    const inView = [...host.querySelectorAll('.preset-artwork')].filter((art) => {
      const box = art.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.bottom;
    });
    drawnInView = inView.filter((art) => art.getAttribute('data-drawn') === 'true' && art.querySelector('.preset-artwork-canvas')).length;
    if (drawnInView < inView.length) problems.push(`${inView.length - drawnInView} preset cards in view were not drawn at the first paint`);
    root.unmount();
  }

  // Hover to preview: the pointer enters a card; the monitor draws the first caption as previewed.
  const root = mountPanel();
  await painted();
  const cards = [...host.querySelectorAll<HTMLElement>('.style-library-card[data-source="builtin"] .style-library-card-main')];
  const whole: number[] = [];
  const work: number[] = [];
  for (let run = 0; run < options.warmUpRuns + options.hoverRuns; run += 1) {
    const card = cards[run % cards.length]!;
    const shown = new Promise<{ readonly entered: number; readonly previewed: number; readonly drawn: number }>((done) => {
      let entered = 0;
      onPreview = (preview) => {
        if (!preview) return;
        const previewed = performance.now();
        const clip = styleHoverPreviewProject(project, preview).clips[0]!;
        monitor.innerHTML = titleMarkup(clip, 0, canvas, 30, 640);
        void painted().then(() => done({ entered, previewed, drawn: performance.now() }));
      };
      entered = performance.now();
      card.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: document.body }));
    });
    const { entered, previewed, drawn } = await shown;
    card.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: document.body }));
    onPreview = () => undefined;
    if (run >= options.warmUpRuns) {
      whole.push(drawn - entered);
      work.push(drawn - previewed);
    }
  }
  if (monitor.querySelector('.subtitle-text-fill') === null) problems.push('the monitor drew no title');
  root.unmount();
  host.remove();
  monitor.remove();
  for (const sheet of sheets) sheet.remove();
  return { cardCount: items.length, drawnInView, firstPaint: timing(paints), hoverToPreview: timing(whole), previewWork: timing(work), problems };
}
