// Times the default caption style on the captions of one SRT import: the cues read into plain
// captions as the import makes them, then the import's style step, the open project's style library
// entries made, the default entry applied whole to every caption and the status message written.
// The default entry is a built-in preset of the default preset library, chosen through a preferences
// store kept in memory. The same code runs in Node and in browsers (bundled once per target).
import type { Clip } from '../../project/ui/model/clip.ts';
import { canvasSizeForStyleGuide } from '../../project/ui/model/canvas.ts';
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';
import { cleanCues, readSrt } from '../../project/ui/model/srt.ts';
import { withProjectTextPresets, projectTextPresets } from '../../pages/ui/textPresets/projectTextPresets.ts';
import {
  createStyleLibraryPrefsStore,
  defaultCaptionItem,
  projectStyleLibraryItems,
  srtImportCaptionStyle,
  srtImportMessage,
  type SrtCaptionStyleOutcome,
  type StyleLibraryPrefsStore,
} from '../../pages/ui/styleLibrary/index.ts';
import { captionTrack, cuesToTitleClips } from '../../editing/ui/editor/srtImport.ts';

export interface DefaultCaptionStyleBenchResult {
  readonly cueCount: number;
  readonly entryCount: number;
  /** The style step as the import runs it: entries, apply, message. */
  readonly medianMs: number;
  readonly minMs: number;
  /** The apply alone, over entries made once. */
  readonly applyMedianMs: number;
  readonly applyMinMs: number;
  readonly message: string;
  readonly problems: readonly string[];
}

const PRESET_ID = 'korvel4k_style_subtitle_stroke';
const WARM_UP_RUNS = 3;

function memoryPrefs(): StyleLibraryPrefsStore {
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

const clock = (frame: number, fps: number): string => {
  const millis = Math.round((frame * 1000) / fps);
  const part = (value: number, width: number) => String(value).padStart(width, '0');
  return `${part(Math.floor(millis / 3_600_000), 2)}:${part(Math.floor(millis / 60_000) % 60, 2)}:${part(Math.floor(millis / 1000) % 60, 2)},${part(millis % 1000, 3)}`;
};

/** An SRT text of `count` cues of two seconds each, a short gap between them. */
function srtText(count: number, fps: number): string {
  return Array.from({ length: count }, (_, i) => `${i + 1}\n${clock(i * 66, fps)} --> ${clock(i * 66 + 60, fps)}\n第 ${i + 1} 句字幕，今天出發\n`).join('\n');
}

function timing(times: number[]): { readonly medianMs: number; readonly minMs: number } {
  times.sort((a, b) => a - b);
  return { medianMs: times[Math.floor(times.length / 2)] ?? 0, minMs: times[0] ?? 0 };
}

export function runDefaultCaptionStyleBench(options: { readonly cueCount: number; readonly runs: number }): DefaultCaptionStyleBenchResult {
  const problems: string[] = [];
  const log = (message: string, error: unknown) => problems.push(`${message}: ${error instanceof Error ? error.message : String(error)}`);
  const project = withProjectTextPresets(
    normalizeProjectDocument({ id: 'bench', fps: 30, styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } }, assets: [], clips: [] }),
  );
  const fps = project.fps;
  const canvasSize = canvasSizeForStyleGuide(project.styleGuide);

  const prefs = memoryPrefs();
  prefs.setDefaultCaptionItem(`builtin:${PRESET_ID}`);
  const defaultId = prefs.snapshot().defaultCaptionItemId;

  const cues = cleanCues(readSrt(srtText(options.cueCount, fps), fps));
  if (cues.length !== options.cueCount) problems.push(`the SRT text read as ${cues.length} cues of ${options.cueCount}`);
  const placed = captionTrack(project, cues, new Date(0));
  const trackId = 'trackId' in placed ? placed.trackId : 'v1';
  if ('reason' in placed) problems.push(`no track for the captions: ${placed.reason}`);
  const plain = cuesToTitleClips(cues, 'asset_srt_bench', (cue) => `srt_bench_${cue.index}_${cue.startFrame}`, trackId, canvasSize.height);
  const head = `已導入 ${cues.length} 段字幕到 ${trackId.toUpperCase()}`;

  const times: number[] = [];
  let outcome: SrtCaptionStyleOutcome<Clip> = { clips: plain, warnings: [] };
  let message = '';
  for (let run = 0; run < options.runs + WARM_UP_RUNS; run += 1) {
    const started = performance.now();
    outcome = srtImportCaptionStyle(plain, projectStyleLibraryItems(project, []), defaultId, { canvasSize, fps }, log);
    message = srtImportMessage(head, outcome);
    if (run >= WARM_UP_RUNS) times.push(performance.now() - started);
  }

  const items = projectStyleLibraryItems(project, []);
  const applyTimes: number[] = [];
  for (let run = 0; run < options.runs + WARM_UP_RUNS; run += 1) {
    const started = performance.now();
    srtImportCaptionStyle(plain, items, defaultId, { canvasSize, fps }, log);
    if (run >= WARM_UP_RUNS) applyTimes.push(performance.now() - started);
  }

  // The check: the preferences hold the entry, the project has it, every caption took its font size
  // (its design canvas is 4K, so lengths scale with the canvas height), colour and stroke, and the
  // message names it.
  const item = defaultCaptionItem(items, defaultId);
  const preset = projectTextPresets(project).textStyles.find((entry) => entry.presetId === PRESET_ID);
  if (defaultId !== `builtin:${PRESET_ID}`) problems.push(`the preferences kept the default caption entry as ${String(defaultId)}`);
  if (!item || !preset) problems.push(`the project has no entry ${String(defaultId)}`);
  else {
    const style = normalizeTextStyle(preset.style);
    const fontSize = Math.round((style.fontSize * canvasSize.height) / 2160);
    const stroke = style.strokes[0]?.color;
    if (fontSize === normalizeTextStyle(plain[0]?.textStyle).fontSize) problems.push(`the plain captions already have the style's font size ${fontSize}`);
    const wrong = outcome.clips.filter((clip) => {
      const got = normalizeTextStyle(clip.textStyle);
      return got.fontSize !== fontSize || got.color !== style.color || got.strokes[0]?.color !== stroke;
    });
    if (outcome.clips.length !== plain.length) problems.push(`${outcome.clips.length} captions came back of ${plain.length}`);
    if (wrong.length > 0) {
      const got = normalizeTextStyle(wrong[0]!.textStyle);
      problems.push(
        `${wrong.length} captions lack the style (font size ${fontSize}, colour ${style.color}, stroke ${String(stroke)}); the first has ${got.fontSize}, ${got.color}, ${String(got.strokes[0]?.color)}`,
      );
    }
    if (outcome.appliedName !== item.name) problems.push(`the style step named "${String(outcome.appliedName)}" for "${item.name}"`);
    if (!message.startsWith(`${head}，並套用預設字幕樣式「${item.name}」。`)) problems.push(`the import said "${message}"`);
  }
  if (outcome.warnings.length > 0) problems.push(`the style step warned: ${outcome.warnings.join('；')}`);

  const step = timing(times);
  const apply = timing(applyTimes);
  return { cueCount: cues.length, entryCount: items.length, ...step, applyMedianMs: apply.medianMs, applyMinMs: apply.minMs, message, problems };
}
