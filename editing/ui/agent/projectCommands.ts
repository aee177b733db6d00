// Agent commands on the project as a whole: loading, replacing, importing, listing and relinking
// media, saving; the style guide, AI connection and transcription settings; tracks; sequences.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { stampUpdatedAt, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord, nonBlankText } from '../../../project/ui/model/records.ts';
import { sequenceSummaries, sequenceView } from '../../../project/ui/model/sequences.ts';
import { multicamSettings } from '../sequences/model/multicam.ts';
import { sequenceOperations, type SequenceOperations } from '../sequences/sequenceOperations.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import { resolveTrackIds } from '../timeline/ops/index.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE } from './agentCommand.ts';
import { type CommandTable, type ExecutorScope } from './executorScope.ts';
import { normalizeAgentAiConnection, normalizeTranscriptionSettings } from './ops/settingsRecords.ts';
import { ProjectChangedError } from '../../../project/ui/actions/projectSwitchGuard.ts';
import { localTranscriptionClient } from '../../../project/ui/transcription/transcriptionClient.ts';
import { pickTranscriptionSource, transcribeAssetIntoProject, TRANSCRIPTION_NEEDS_MEDIA } from '../editor/srtImportTranscribe.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';

const CHECK_PATHS_FAILED = '素材路徑查詢失敗。';

/** Video, audio and image assets with a local path that are not a nested sequence's media. */
export function isLinkableAsset(asset: Asset): boolean {
  return ['video', 'audio', 'image'].includes(asset.type) && asset.path !== '' && !asset.path.includes('://') && !asset.id.startsWith('asset_nest_');
}

async function lookUpPaths(scope: ExecutorScope, assets: readonly Asset[]): Promise<Readonly<Record<string, boolean>>> {
  const paths = [...new Set(assets.map((asset) => asset.path))];
  if (paths.length === 0) return {};
  const services = scope.host.services;
  if (!services?.checkAssetPaths) throw new AgentCommandError(CHECK_PATHS_FAILED);
  return services.checkAssetPaths(paths);
}

const fileName = (path: string): string => path.split(/[\\/]/).pop() ?? path;

function trackReply(scope: ExecutorScope, trackId: string) {
  const project = scope.document();
  return { track: project.tracks.find((track) => track.id === trackId), targetTrackIds: resolveTrackIds(project) };
}

function replaceTracks(scope: ExecutorScope, tracks: ProjectDocument['tracks']): void {
  const before = scope.document();
  scope.pushAgentTimelineHistory(before.clips);
  scope.installDocument({ ...before, tracks });
}

type CommandFields = Readonly<Record<string, unknown>>;

/** A sequence command: a named sequence must exist; the reply lists the sequences after the change. */
function sequenceCommand(command: CommandFields, scope: ExecutorScope, run: (operations: SequenceOperations, id: string) => void) {
  const id = typeof command.sequenceId === 'string' ? command.sequenceId : '';
  if (command.type !== 'create_sequence' && !sequenceView(scope.document()).sequences.some((entry) => entry.id === id)) {
    throw new AgentCommandError(`找不到序列 ${id}`);
  }
  run(sequenceOperations(scope.session), id);
  const sequences = sequenceSummaries(scope.document());
  const active = sequences.find((entry) => entry.active) ?? sequences[0];
  return { message: `序列已更新；正在看「${active?.name ?? ''}」。`, data: { sequences } };
}

/** The command's clip ids; any that name no clip fail the command. */
function requiredClipIds(command: CommandFields, scope: ExecutorScope): readonly string[] {
  const ids = Array.isArray(command.clipIds) ? command.clipIds.filter((id): id is string => typeof id === 'string') : [];
  const present = new Set(scope.document().clips.map((clip) => clip.id));
  const missing = ids.filter((id) => !present.has(id));
  if (missing.length > 0) throw new AgentCommandError(`找不到片段：${missing.join(', ')}`);
  return ids;
}

export const projectCommands: CommandTable = {
  async load_project_file(command, scope) {
    const path = nonBlankText(command.path);
    if (path === undefined || !scope.host.services?.loadProjectFile) throw new AgentCommandError('path 不能是空白。');
    const before = scope.document();
    const loaded = await scope.host.services.loadProjectFile(path);
    if (scope.document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    const installed = scope.host.replaceProjectFromAgent(loaded);
    const filePath = nonBlankText(installed.projectFilePath);
    if (filePath !== undefined) void scope.host.services.recordRecentProject?.(filePath).catch(() => undefined);
    return { message: `已開啟專案：${installed.name}`, data: scope.summary(installed) };
  },
  async import_media_paths(command, scope) {
    const paths = Array.isArray(command.paths) ? command.paths.filter((path): path is string => typeof path === 'string') : [];
    const importPaths = scope.host.services?.importMediaPaths;
    if (!importPaths) throw new AgentCommandError('Agent 匯入素材失敗。');
    const before = scope.document();
    const reset = command.reset === true;
    const reply = await importPaths({ project: before, paths, reset, place: command.place !== false });
    if (scope.document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    const returned = isRecord(reply) && isRecord(reply.project) ? reply.project : reply;
    const installed = scope.host.replaceProjectFromAgent(returned);
    // Skipped paths are what the import added to the warnings, counted from none after a reset.
    const warningsBefore = reset ? 0 : (before.importWarnings ?? []).length;
    const skipped = Math.max(0, Math.min(paths.length, (installed.importWarnings ?? []).length - warningsBefore));
    const message = skipped > 0 ? `已導入 ${paths.length - skipped} 個素材路徑，${skipped} 個路徑略過。` : `已導入 ${paths.length} 個素材路徑。`;
    return { message, data: scope.summary(installed) };
  },
  async list_assets(_command, scope) {
    const assets = scope.document().assets.filter(isLinkableAsset);
    const exists = await lookUpPaths(scope, assets);
    const entries = assets.map((asset) => ({
      id: asset.id,
      name: asset.name,
      type: asset.type,
      path: asset.path,
      durationFrames: asset.durationFrames,
      ...(asset.durationSeconds !== undefined ? { durationSeconds: asset.durationSeconds } : {}),
      ...(asset.fps !== undefined ? { fps: asset.fps } : {}),
      ...(asset.width !== undefined ? { width: asset.width } : {}),
      ...(asset.height !== undefined ? { height: asset.height } : {}),
      ...(asset.path in exists ? { offline: exists[asset.path] === false } : {}),
    }));
    const offline = entries.filter((entry) => entry.offline === true).length;
    const message = offline > 0 ? `共 ${entries.length} 個素材，其中 ${offline} 個檔案找不到（offline）。` : `共 ${entries.length} 個素材，檔案都在。`;
    return { message, data: { assets: entries } };
  },
  async relink_assets(command, scope) {
    const folder = nonBlankText(command.folder);
    if (folder === undefined) throw new AgentCommandError('folder 不能是空白。');
    const before = scope.document();
    const linkable = before.assets.filter(isLinkableAsset);
    const exists = await lookUpPaths(scope, linkable);
    const wanted = Array.isArray(command.assetIds) ? command.assetIds.filter((id): id is string => typeof id === 'string') : [];
    const candidates = wanted.length > 0 ? linkable.filter((asset) => wanted.includes(asset.id)) : linkable.filter((asset) => exists[asset.path] === false);
    if (candidates.length === 0) return { message: '沒有需要重新連結的素材（檔案都在）。', data: { relinked: [], missing: [] } };
    const find = scope.host.services?.findAssetsByName;
    if (!find) throw new AgentCommandError(CHECK_PATHS_FAILED);
    const found = await find(folder, [...new Set(candidates.map((asset) => fileName(asset.path)))]);
    const relinked: { assetId: string; name: string; from: string; to: string }[] = [];
    const missing: { assetId: string; name: string; from: string }[] = [];
    for (const asset of candidates) {
      const to = found[fileName(asset.path)];
      if (to === undefined) missing.push({ assetId: asset.id, name: asset.name, from: asset.path });
      else if (to !== asset.path) relinked.push({ assetId: asset.id, name: asset.name, from: asset.path, to });
    }
    if (relinked.length > 0) {
      const current = scope.document();
      const moved = new Map(relinked.map((update) => [update.assetId, update]));
      const assets = current.assets.map((asset) => {
        const update = moved.get(asset.id);
        if (!update) return asset;
        return { ...asset, path: update.to, ...(asset.sourcePath === update.from ? { sourcePath: update.to } : {}) };
      });
      scope.installDocument({ ...current, assets });
    }
    const message = missing.length > 0 ? `已重新連結 ${relinked.length} 個素材，${missing.length} 個在資料夾裡找不到。` : `已重新連結 ${relinked.length} 個素材。`;
    return { message, data: { relinked, missing } };
  },
  async save_project_as(command, scope) {
    const path = nonBlankText(command.path);
    const save = scope.host.services?.saveProjectAs;
    if (path === undefined || !save) throw new AgentCommandError('path 不能是空白。');
    const before = scope.document();
    const saved = await save(before, path);
    if (scope.document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    scope.session.state.document = saved;
    return { message: `已另存專案：${nonBlankText(saved.projectFilePath) ?? path}`, data: scope.summary() };
  },
  async autosave_project(_command, scope) {
    const autosave = scope.host.services?.autosaveProject;
    if (!autosave) throw new AgentCommandError('自動存檔失敗。');
    const before = scope.document();
    const result = await autosave(before);
    if (scope.document() !== before) throw new AgentCommandError(PROJECT_CHANGED_MESSAGE, PROJECT_CHANGED_CODE);
    return { message: `已自動存檔：${String(result.path ?? '')}`, data: result };
  },
  set_style_guide(command, scope) {
    const before = scope.document();
    scope.session.state.document = stampUpdatedAt({ ...before, styleGuide: command.styleGuide } as ProjectDocument, new Date(scope.now()));
    return { message: '已更新專案風格設定。' };
  },
  set_ai_connection(command, scope) {
    const aiConnection = { ...normalizeAgentAiConnection(command, scope.now()), userChosen: true };
    const before = scope.document();
    scope.session.state.document = stampUpdatedAt({ ...before, aiConnection }, new Date(scope.now()));
    return { message: `AI provider 已切換為 ${aiConnection.providerName}。`, data: { aiConnection } };
  },
  set_transcription_settings(command, scope) {
    const transcription = normalizeTranscriptionSettings(command);
    const before = scope.document();
    const softwareSettings = { ...before.softwareSettings, transcription };
    scope.session.state.document = stampUpdatedAt({ ...before, softwareSettings }, new Date(scope.now()));
    return { message: `聽打 AI 已切換為 ${String(transcription.providerName)}。`, data: { transcription } };
  },
  // The asset named, else the source monitor's, else the selected clip's, else the first audio or
  // video asset, transcribed into the project as the menu item does.
  async transcribe_selected(command, scope) {
    const project = scope.document();
    const byId = (id: unknown) => (typeof id === 'string' && id !== '' ? project.assets.find((asset) => asset.id === id) : undefined);
    const selectedClip = project.clips.find((clip) => clip.id === scope.session.state.selectedClipId);
    const source = timelineMenuServices(scope.session).source.state.sourceAssetId;
    const asset = pickTranscriptionSource(project, byId(command.assetId), byId(source), byId(selectedClip?.assetId));
    if (!asset || (asset.type !== 'audio' && asset.type !== 'video')) throw new AgentCommandError(TRANSCRIPTION_NEEDS_MEDIA);
    try {
      const outcome = await transcribeAssetIntoProject(scope.session, asset, undefined, { client: scope.host.services?.transcription ?? localTranscriptionClient() });
      const { importResult } = outcome;
      return {
        message: `${importResult.message}${outcome.recordWarning}`,
        data: {
          job: outcome.job,
          importResult: {
            cueCount: importResult.cueCount,
            trackId: importResult.trackId,
            subtitleAssetId: importResult.subtitleAssetId,
            firstClipId: importResult.firstClipId,
          },
          snapshot: outcome.snapshot,
          recordWarning: outcome.recordWarning,
        },
      };
    } catch (failure) {
      if (failure instanceof ProjectChangedError) throw new AgentCommandError(failure.message, failure.code, failure.data);
      throw new AgentCommandError(failure instanceof Error && failure.message !== '' ? failure.message : '聽打失敗。');
    }
  },
  add_track(command, scope) {
    const before = scope.document();
    const added = addTrack(before, command.trackType === 'audio' ? 'audio' : 'video', undefined, new Date(scope.now()));
    if (!added.ok) throw new AgentCommandError(added.reason);
    replaceTracks(scope, added.project.tracks);
    return {
      message: `已新增 ${added.track.id.toUpperCase()}。`,
      data: { track: added.track, tracks: scope.document().tracks, targetTrackIds: resolveTrackIds(scope.document()) },
    };
  },
  set_track_state(command, scope) {
    const trackId = String(command.trackId ?? '');
    const track = scope.document().tracks.find((candidate) => candidate.id === trackId);
    if (!track) throw new AgentCommandError(`找不到軌道：${trackId}`);
    const next = { ...track };
    for (const key of ['locked', 'muted', 'solo', 'targeted'] as const) if (typeof command[key] === 'boolean') next[key] = command[key];
    replaceTracks(
      scope,
      scope.document().tracks.map((candidate) => (candidate.id === trackId ? next : candidate)),
    );
    const words = [next.locked ? 'locked' : 'unlocked', next.muted ? 'muted' : 'unmuted', next.solo ? 'solo' : 'not solo', next.targeted ? 'targeted' : 'not targeted'];
    return { message: `${trackId.toUpperCase()} 已更新：${words.join(' / ')}`, data: trackReply(scope, trackId) };
  },
  set_track_target(command, scope) {
    const trackId = String(command.trackId ?? '');
    const track = scope.document().tracks.find((candidate) => candidate.id === trackId);
    if (!track) throw new AgentCommandError(`找不到軌道：${trackId}`);
    const targeted = command.targeted !== false;
    replaceTracks(
      scope,
      scope.document().tracks.map((candidate) => (candidate.id === trackId ? { ...candidate, targeted } : candidate)),
    );
    return { message: `${trackId.toUpperCase()} ${targeted ? '已設為 target。' : '已取消 target。'}`, data: trackReply(scope, trackId) };
  },
  list_sequences(_command, scope) {
    const sequences = sequenceSummaries(scope.document());
    const active = sequences.find((sequence) => sequence.active) ?? sequences[0];
    return { message: `共 ${sequences.length} 條序列；正在看「${active?.name ?? ''}」。`, data: { sequences } };
  },
  switch_sequence: (command, scope) => sequenceCommand(command, scope, (operations, id) => operations.switchTo(id)),
  create_sequence: (command, scope) =>
    sequenceCommand(command, scope, (operations) =>
      operations.create({
        name: typeof command.name === 'string' ? command.name : undefined,
        duplicateOf: typeof command.duplicateOf === 'string' ? command.duplicateOf : undefined,
      }),
    ),
  rename_sequence: (command, scope) => sequenceCommand(command, scope, (operations, id) => operations.rename(id, typeof command.name === 'string' ? command.name : '')),
  delete_sequence(command, scope) {
    if (sequenceSummaries(scope.document()).length <= 1) throw new AgentCommandError('至少要留一條序列。');
    return sequenceCommand(command, scope, (operations, id) => operations.remove(id));
  },
  nest_clips(command, scope) {
    const ids = requiredClipIds(command, scope);
    const before = new Set(scope.document().clips.map((clip) => clip.id));
    sequenceOperations(scope.session).nest(ids);
    const document = scope.document();
    const clip = document.clips.find((entry) => !before.has(entry.id));
    if (!clip) throw new AgentCommandError('沒有包成功（片段可能在鎖定的軌道上）。');
    const sequenceId = document.assets.find((asset) => asset.id === clip.assetId)?.nestedSequenceId;
    return { message: `已包成巢狀片段「${clip.label}」，背景算圖中。`, data: { clipId: clip.id, assetId: clip.assetId, sequenceId } };
  },
  create_multicam(command, scope) {
    sequenceOperations(scope.session).createMulticam(requiredClipIds(command, scope));
    const multicam = multicamSettings(scope.document().multicam);
    if (!multicam) throw new AgentCommandError('沒有建立成功：至少兩台機器、各在不同的畫面軌。');
    return { message: `多機組 ${multicam.trackIds.length} 台。`, data: scope.document().multicam };
  },
  switch_angle(command, scope) {
    if (typeof command.frame === 'number' && Number.isFinite(command.frame)) scope.session.timeline.context.setPlayhead(command.frame);
    if (!multicamSettings(scope.document().multicam)) throw new AgentCommandError('還沒有建立多機組。');
    const angle = Math.round(Number(command.angle));
    const before = scope.document().clips;
    sequenceOperations(scope.session).switchAngle(angle - 1);
    if (scope.document().clips === before) throw new AgentCommandError('沒有切成功（那一台在這個時間可能沒有畫面）。');
    const frame = scope.session.state.playheadFrame;
    return { message: `已在 ${frame} 格切到第 ${angle} 台。`, data: { frame } };
  },
  async sync_clips_by_audio(command, scope) {
    const ids = requiredClipIds(command, scope);
    const reference = typeof command.referenceClipId === 'string' ? command.referenceClipId : undefined;
    const outcome = await sequenceOperations(scope.session).syncByAudio(ids, reference);
    if (!outcome.ok) throw new AgentCommandError(outcome.message);
    const clips = scope
      .document()
      .clips.filter((clip) => ids.includes(clip.id))
      .map((clip) => ({ id: clip.id, trackId: clip.trackId, timelineStartFrame: clip.timelineStartFrame }));
    return { message: outcome.message, data: { clips } };
  },
  person_matte(command, scope) {
    const clipId = String(command.clipId ?? '');
    if (!scope.document().clips.some((clip) => clip.id === clipId)) throw new AgentCommandError(`找不到片段 ${clipId}`);
    const outcome = sequenceOperations(scope.session).personMatte(clipId);
    if (!outcome.ok) throw new AgentCommandError(outcome.message);
    return { message: '人物去背已開始（背景計算，好了會自動套上；看 app state 的 trackMatte）。', data: { clipId } };
  },
};
