// Agent commands on the project as a whole: loading, replacing, importing, listing and relinking
// media, saving; the style guide, AI connection and transcription settings; tracks; sequences.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { stampUpdatedAt, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord, nonBlankText } from '../../../project/ui/model/records.ts';
import { sequenceSummaries } from '../../../project/ui/model/sequences.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import { resolveTrackIds } from '../timeline/ops/index.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE } from './agentCommand.ts';
import { unavailable, type CommandTable, type ExecutorScope } from './executorScope.ts';
import { normalizeAgentAiConnection, normalizeTranscriptionSettings } from './ops/settingsRecords.ts';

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
  transcribe_selected: unavailable('聽打'),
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
  switch_sequence: unavailable('序列'),
  create_sequence: unavailable('序列'),
  rename_sequence: unavailable('序列'),
  delete_sequence: unavailable('序列'),
  nest_clips: unavailable('巢狀片段'),
  create_multicam: unavailable('多機剪輯'),
  switch_angle: unavailable('多機剪輯'),
  sync_clips_by_audio: unavailable('聲音對齊'),
  person_matte: unavailable('人物去背'),
};
