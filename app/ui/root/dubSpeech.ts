// Dubbing text with synthesized speech: the chosen text clips (or a typed line at the playhead) are
// spoken by the local service, the files are imported without copying and placed as "配音：…" clips on
// a sound track that is free under every line. The clips go in as one edit-plan command on the agent
// bus, which this page's own bus loop applies — one undo step takes them all away.
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { numberArg, textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { runAgentCommand } from '../../../pages/ground/bridge/agentBridge.ts';
import { importMediaPaths } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { listTtsVoices, renderStatus, synthesizeSpeech } from '../../../pages/ui/render/renderRequests.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { mergeImportedAssets } from '../../../project/ui/actions/projectActions.ts';
import { assetsForDroppedPaths } from '../../../project/ui/drops/timelinePlacement.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { trackRangeIsFree } from '../../../editing/ui/model/soundPlacement.ts';

export interface SpokenLine {
  readonly text: string;
  readonly startFrame: number;
}

export interface FrameSpan {
  readonly start: number;
  readonly end: number;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' && value.trim() !== '' ? value : undefined);

/** The text clips as lines to speak, earliest first; clips without words are left out. */
export function spokenLinePlacements(clips: readonly Clip[]): readonly SpokenLine[] {
  return clips
    .flatMap((clip) => {
      const words = text(clip.text)?.trim();
      return words ? [{ text: words, startFrame: clip.timelineStartFrame }] : [];
    })
    .sort((a, b) => a.startFrame - b.startFrame);
}

/** The first unlocked sound track with no clip under any of the spans, or none. */
export function freeSoundTrackFor(document: Pick<ProjectDocument, 'tracks' | 'clips'>, spans: readonly FrameSpan[]): string | undefined {
  return document.tracks.find(
    (track) => track.type === 'audio' && track.locked !== true && spans.every((span) => trackRangeIsFree(document.clips, track.id, span.start, span.end)),
  )?.id;
}

/** The dub files' folder: the media folder, else the project root, else the service's output root. */
export function dubOutputFolder(document: ProjectDocument, outputRoot: string | undefined): string | undefined {
  const absolute = [document.mediaFolderPath, document.projectRootPath, outputRoot].map(text).find((path) => path?.startsWith('/'));
  return absolute ? `${absolute.replace(/\/+$/, '')}/配音` : undefined;
}

export const dubLabel = (line: string): string => `配音：${Array.from(line).slice(0, 16).join('')}`;

export interface DubRequest {
  readonly clipIds?: readonly string[];
  readonly text?: string;
  readonly voice?: string;
  readonly speed?: number;
}

export interface DubServices {
  readonly voices: () => Promise<readonly unknown[]>;
  readonly synthesize: (body: Record<string, unknown>) => Promise<readonly unknown[]>;
  readonly outputRoot: () => Promise<string | undefined>;
  readonly importPaths: (args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }) => Promise<unknown>;
  /** Sends one command to the agent bus and waits until it ran (or failed) within the budget. */
  readonly runCommand: (command: Record<string, unknown>, timeoutMs: number) => Promise<unknown>;
}

/** How long the placing command may take on the bus. */
export const DUB_COMMAND_TIMEOUT_MS = 60000;

const liveServices: DubServices = {
  voices: listTtsVoices,
  synthesize: synthesizeSpeech,
  outputRoot: async () => {
    const status = (await renderStatus()) as { outputRoot?: unknown } | null;
    return typeof status?.outputRoot === 'string' ? status.outputRoot : undefined;
  },
  importPaths: importMediaPaths,
  runCommand: (command, timeoutMs) => runAgentCommand(command, timeoutMs),
};

function linesFor(editor: EditorSession, request: DubRequest): readonly SpokenLine[] {
  const document = editor.state.document;
  const ids = request.clipIds ?? editor.state.selectedClipIds;
  const chosen = spokenLinePlacements(document.clips.filter((clip) => ids.includes(clip.id)));
  if (chosen.length > 0) return chosen;
  const typed = text(request.text)?.trim();
  return typed ? [{ text: typed, startFrame: Math.max(0, Math.round(editor.state.playheadFrame)) }] : [];
}

async function chosenVoice(request: DubRequest, services: DubServices): Promise<string | undefined> {
  if (text(request.voice)) return request.voice;
  const first = (await services.voices())[0] as { name?: unknown } | undefined;
  return typeof first?.name === 'string' ? first.name : undefined;
}

export async function dubSpeech(editor: EditorSession, request: DubRequest, services: DubServices = liveServices): Promise<void> {
  const report = editor.timeline.context.report;
  const lines = linesFor(editor, request);
  if (lines.length === 0) return;
  report('loading', `正在配音（${lines.length} 段）……`);
  try {
    const folder = dubOutputFolder(editor.state.document, undefined) ?? dubOutputFolder(editor.state.document, await services.outputRoot());
    if (!folder) return report('error', '配音失敗。');
    const voice = await chosenVoice(request, services);
    const results = await services.synthesize({
      items: lines.map((line) => ({ text: line.text })),
      ...(voice ? { voice } : {}),
      speed: request.speed ?? 1,
      outputDirectory: folder,
      ...(text(editor.state.document.projectRootPath) ? { projectRoot: editor.state.document.projectRootPath } : {}),
    });
    const fps = editor.state.document.fps > 0 ? editor.state.document.fps : 30;
    const placed = lines.flatMap((line, index) => {
      const result = results[index] as { path?: unknown; durationSeconds?: unknown } | undefined;
      const path = text(result?.path);
      if (!path) return [];
      const seconds = typeof result?.durationSeconds === 'number' && Number.isFinite(result.durationSeconds) ? result.durationSeconds : 0;
      return [{ line, path, length: Math.max(1, Math.round(seconds * fps)) }];
    });
    if (placed.length === 0) return report('error', '沒有產生任何配音。');
    const paths = [...new Set(placed.map((item) => item.path))];
    const answered = await services.importPaths({ project: editor.state.document, paths, copyFiles: false });
    const { project } = mergeImportedAssets(editor.state.document, answered);
    if (project !== editor.state.document) editor.state.document = project;
    const trackId = freeSoundTrackFor(
      project,
      placed.map(({ line, length }) => ({ start: line.startFrame, end: line.startFrame + length })),
    );
    if (!trackId) return report('error', '聲音軌都鎖住了，先解除鎖定再配音。');
    const operations: Record<string, unknown>[] = [];
    for (const { line, path, length } of placed) {
      const asset = assetsForDroppedPaths([path], project.assets)[0];
      if (!asset) return report('error', '配音檔做好了，但沒有匯入成功。');
      operations.push({
        op: 'add_audio',
        assetId: asset.id,
        sourceInFrame: 0,
        sourceOutFrame: length,
        trackId,
        timelineStartFrame: line.startFrame,
        label: dubLabel(line.text),
      });
    }
    await services.runCommand({ type: 'apply_operations', prompt: '文字轉語音', operations }, DUB_COMMAND_TIMEOUT_MS);
    const shownFolder = paths[0]!.slice(0, paths[0]!.lastIndexOf('/'));
    report('success', shortcutText(`已配音 ${operations.length} 段，放在 ${trackId.toUpperCase()}（檔案在 ${shownFolder}）；不滿意按 ⌘Z。`));
  } catch (error) {
    const message = failureMessage(error);
    report('error', message.trim() === '' ? '配音失敗。' : message);
  }
}

const editorAction = serviceAction('editor');

export const dubSpeechActions: readonly ActionRecord[] = [
  editorAction({
    id: 'text_to_speech',
    label: '文字轉語音配音',
    run: (editor, args) => {
      const clipIds = Array.isArray(args.clipIds) ? args.clipIds.filter((id): id is string => typeof id === 'string') : undefined;
      const voice = textArg(args, 'voice');
      const typed = textArg(args, 'text');
      void dubSpeech(editor, { ...(clipIds ? { clipIds } : {}), ...(voice ? { voice } : {}), ...(typed ? { text: typed } : {}), speed: numberArg(args, 'speed', 1) });
    },
  }),
];
