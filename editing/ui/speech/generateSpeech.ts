// The editor's speech handler: the chosen captions (or a typed line at the playhead) are voiced by the
// local service, the files imported without copying into the project's "配音" folder and placed as
// "配音：…" clips on one sound track free under every line. The clips go in as one edit-plan command on
// the agent bus, which this page's own bus loop applies: one undo step takes them all away. A request
// whose lines would land on something on every sound track is refused before any voice is made.
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { runAgentCommand } from '../../../pages/ground/bridge/agentBridge.ts';
import { importMediaPaths } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { listTtsVoices, renderStatus, synthesizeSpeech } from '../../../pages/ui/render/renderRequests.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { mergeImportedAssets } from '../../../project/ui/actions/projectActions.ts';
import { assetsForDroppedPaths } from '../../../project/ui/drops/timelinePlacement.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { collectSpeechItems, pickSpeechTrack, type FrameSpan, type SpeechItem, type SpeechTrackChoice } from './model/speechItems.ts';

export const SPEECH_TRACKS_LOCKED = '聲音軌都鎖住了，先解除鎖定再配音。';
export const SPEECH_TRACKS_BUSY = '每條聲音軌在要配音的地方都已經有聲音，先空出一條聲音軌（A2、A3、A4 或 A1）再配音。';
export const SPEECH_NOTHING_MADE = '沒有產生任何配音。';
export const SPEECH_NOT_IMPORTED = '配音檔做好了，但沒有匯入成功。';
export const SPEECH_FAILED = '配音失敗。';

/** What the speech panel asks for. */
export interface SpeechRequest {
  readonly clipIds?: readonly string[];
  readonly customText?: string;
  readonly voice?: string;
  readonly speed?: number;
}

export interface SpeechServices {
  readonly voices: () => Promise<readonly unknown[]>;
  readonly synthesize: (body: Record<string, unknown>) => Promise<readonly unknown[]>;
  readonly outputRoot: () => Promise<string | undefined>;
  readonly importPaths: (args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }) => Promise<unknown>;
  /** Sends one command to the agent bus and waits until it ran (or failed) within the budget. */
  readonly runCommand: (command: Record<string, unknown>, timeoutMs: number) => Promise<unknown>;
}

/** How long the placing command may take on the bus. */
export const SPEECH_COMMAND_TIMEOUT_MS = 60000;

export const liveSpeechServices: SpeechServices = {
  voices: listTtsVoices,
  synthesize: synthesizeSpeech,
  outputRoot: async () => {
    const status = (await renderStatus()) as { outputRoot?: unknown } | null;
    return typeof status?.outputRoot === 'string' ? status.outputRoot : undefined;
  },
  importPaths: importMediaPaths,
  runCommand: (command, timeoutMs) => runAgentCommand(command, timeoutMs),
};

const text = (value: unknown): string | undefined => (typeof value === 'string' && value.trim() !== '' ? value : undefined);

/** The voice files' folder: the media folder, else the project root, else the service's output root. */
export function speechOutputFolder(document: ProjectDocument, outputRoot: string | undefined): string | undefined {
  const absolute = [document.mediaFolderPath, document.projectRootPath, outputRoot].map(text).find((path) => path?.startsWith('/'));
  return absolute ? `${absolute.replace(/\/+$/, '')}/配音` : undefined;
}

export const speechClipLabel = (line: string): string => `配音：${Array.from(line).slice(0, 16).join('')}`;

function itemsFor(editor: EditorSession, request: SpeechRequest): readonly SpeechItem[] {
  const document = editor.state.document;
  const ids = new Set(request.clipIds ?? []);
  const chosen = collectSpeechItems(document.clips.filter((clip) => ids.has(clip.id)));
  if (chosen.length > 0) return chosen;
  const typed = text(request.customText)?.trim();
  return typed ? [{ text: typed, startFrame: Math.max(0, Math.round(editor.state.playheadFrame)) }] : [];
}

async function chosenVoice(request: SpeechRequest, services: SpeechServices): Promise<string | undefined> {
  if (text(request.voice)) return request.voice;
  const first = (await services.voices())[0] as { name?: unknown } | undefined;
  return typeof first?.name === 'string' ? first.name : undefined;
}

const refusal = (choice: Exclude<SpeechTrackChoice, { kind: 'free' }>): string => (choice.kind === 'locked' ? SPEECH_TRACKS_LOCKED : SPEECH_TRACKS_BUSY);

/** Voices the request and places the clips; every outcome goes to the editor's status line. */
export async function generateSpeech(editor: EditorSession, request: SpeechRequest, services: SpeechServices = liveSpeechServices): Promise<void> {
  const report = editor.timeline.context.report;
  const items = itemsFor(editor, request);
  if (items.length === 0) return;
  // Every line takes at least its first frame: when each track has something there, no voice could be placed.
  const before = pickSpeechTrack(
    editor.state.document,
    items.map((item) => ({ start: item.startFrame, end: item.startFrame + 1 })),
  );
  if (before.kind !== 'free') return report('error', refusal(before));
  report('loading', `正在配音（${items.length} 段）……`);
  try {
    const folder = speechOutputFolder(editor.state.document, undefined) ?? speechOutputFolder(editor.state.document, await services.outputRoot());
    if (!folder) return report('error', SPEECH_FAILED);
    const voice = await chosenVoice(request, services);
    const results = await services.synthesize({
      items: items.map((item) => ({ text: item.text })),
      ...(voice ? { voice } : {}),
      speed: request.speed ?? 1,
      outputDirectory: folder,
      ...(text(editor.state.document.projectRootPath) ? { projectRoot: editor.state.document.projectRootPath } : {}),
    });
    const fps = editor.state.document.fps > 0 ? editor.state.document.fps : 30;
    const placed = items.flatMap((item, index) => {
      const result = results[index] as { path?: unknown; durationSeconds?: unknown } | undefined;
      const path = text(result?.path);
      if (!path) return [];
      const seconds = typeof result?.durationSeconds === 'number' && Number.isFinite(result.durationSeconds) ? result.durationSeconds : 0;
      return [{ item, path, length: Math.max(1, Math.round(seconds * fps)) }];
    });
    if (placed.length === 0) return report('error', SPEECH_NOTHING_MADE);
    const spans: FrameSpan[] = placed.map(({ item, length }) => ({ start: item.startFrame, end: item.startFrame + length }));
    // The whole lengths are known now: the track is chosen again before anything is imported.
    const choice = pickSpeechTrack(editor.state.document, spans);
    if (choice.kind !== 'free') return report('error', refusal(choice));
    const paths = [...new Set(placed.map((entry) => entry.path))];
    const answered = await services.importPaths({ project: editor.state.document, paths, copyFiles: false });
    const { project } = mergeImportedAssets(editor.state.document, answered);
    if (project !== editor.state.document) editor.state.document = project;
    const operations: Record<string, unknown>[] = [];
    for (const { item, path, length } of placed) {
      const asset = assetsForDroppedPaths([path], project.assets)[0];
      if (!asset) return report('error', SPEECH_NOT_IMPORTED);
      operations.push({
        op: 'add_audio',
        assetId: asset.id,
        sourceInFrame: 0,
        sourceOutFrame: length,
        trackId: choice.trackId,
        timelineStartFrame: item.startFrame,
        label: speechClipLabel(item.text),
      });
    }
    await services.runCommand({ type: 'apply_operations', prompt: '文字轉語音', operations }, SPEECH_COMMAND_TIMEOUT_MS);
    const shownFolder = paths[0]!.slice(0, paths[0]!.lastIndexOf('/'));
    report('success', shortcutText(`已配音 ${operations.length} 段，放在 ${choice.trackId.toUpperCase()}（檔案在 ${shownFolder}）；不滿意按 ⌘Z。`));
  } catch (error) {
    const message = failureMessage(error);
    report('error', message.trim() === '' ? SPEECH_FAILED : message);
  }
}
