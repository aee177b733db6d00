// Agent commands for the exec video plug-ins on clips. The plug-in registry is not part of this
// editor yet: commands that need it (apply, update, enable, rescan) fail as an unready registry
// does, while removing, reordering and disabling an instance already on a clip work without it.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';
import { AgentCommandError, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import type { CommandTable, ExecutorScope } from './executorScope.ts';

export const PLUGIN_TYPES = [
  'apply_video_plugin',
  'update_video_plugin',
  'set_video_plugin_enabled',
  'remove_video_plugin',
  'move_video_plugin',
  'refresh_video_plugins',
] as const;

export const REGISTRY_NOT_READY = '外掛登錄尚未就緒。';

/** The registry summary the bridge publishes as `videoPlugins`: there is no registry to scan. */
export function videoPluginsSummary(desktop: boolean) {
  return { status: desktop ? 'pending' : 'unsupported', scannedAt: null, error: null, items: [] as const };
}

const invalid = (message: string) => new AgentCommandError(message, 'invalid_plugin_command');
const coded = (code: string, message: string) => new AgentCommandError(message, code);

const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

function validateCommand(command: AgentCommand): void {
  if (!(PLUGIN_TYPES as readonly string[]).includes(command.type)) throw invalid('未知的外掛指令。');
  if (command.type === 'remove_video_plugin' || command.type === 'move_video_plugin' || command.type === 'set_video_plugin_enabled') {
    for (const field of ['clipId', 'effectId'] as const) if (!nonBlank(command[field])) throw invalid(`${field} 必須是非空白文字。`);
    if (command.type === 'move_video_plugin' && command.direction !== -1 && command.direction !== 1) throw invalid('direction 必須是 -1 或 1。');
    if (command.type === 'set_video_plugin_enabled' && typeof command.enabled !== 'boolean') throw invalid('enabled 必須是布林值。');
    return;
  }
  if (command.type === 'apply_video_plugin' || command.type === 'update_video_plugin') {
    const ids = command.clipIds;
    if (!Array.isArray(ids) || ids.length === 0 || !ids.every(nonBlank) || new Set(ids).size !== ids.length) throw invalid('clipIds 必須是非空、不重複的片段 ID 陣列。');
    for (const field of ['pluginId', 'pluginVersion', 'pluginRevision'] as const) if (!nonBlank(command[field])) throw invalid(`${field} 必須是非空白文字。`);
    if (command.preset !== undefined && !nonBlank(command.preset)) throw invalid('preset 必須是非空白文字。');
    if (command.enabled !== undefined && typeof command.enabled !== 'boolean') throw invalid('enabled 必須是布林值。');
    if (command.params !== undefined) {
      if (!isRecord(command.params)) throw invalid('params 必須是物件。');
      for (const [key, value] of Object.entries(command.params)) {
        if (['__proto__', 'constructor', 'prototype'].includes(key) || key.startsWith('_')) throw invalid('參數名稱為宿主保留欄位。');
        const ok =
          typeof value === 'boolean' ||
          (typeof value === 'number' && Number.isFinite(value)) ||
          (Array.isArray(value) && value.length === 3 && value.every((entry) => typeof entry === 'number' && Number.isFinite(entry)));
        if (!ok) throw invalid(`params.${key} 的型別不支援。`);
      }
    }
    const emptyParams = !isRecord(command.params) || Object.keys(command.params).length === 0;
    if (command.type === 'update_video_plugin' && command.preset === undefined && command.enabled === undefined && emptyParams) {
      throw invalid('調整指令需要 preset、params 或 enabled。');
    }
  }
}

const effectsOf = (clip: Clip): readonly JsonRecord[] => (isRecord(clip.video) && Array.isArray(clip.video.effects) ? clip.video.effects.filter(isRecord) : []);

function withEffects(clip: Clip, effects: readonly JsonRecord[]): Clip {
  return { ...clip, video: { ...(isRecord(clip.video) ? clip.video : {}), effects } } as Clip;
}

/** The one clip of an instance command, checked for existence and its track. */
function instanceClip(scope: ExecutorScope, command: AgentCommand): Clip {
  const project = scope.document();
  const clip = project.clips.find((candidate) => candidate.id === command.clipId);
  if (!clip) throw coded('clip_not_found', `找不到片段：${String(command.clipId)}`);
  const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
  if (track?.locked === true) throw coded('track_locked', '鎖定軌道不能修改外掛。');
  if (!track) throw coded('track_not_found', `找不到片段軌道：${clip.trackId}`);
  return clip;
}

function instanceIndex(clip: Clip, effectId: unknown): number {
  const effects = effectsOf(clip);
  const matches = effects.map((effect, index) => ({ effect, index })).filter(({ effect }) => effect.type === 'plugin' && effect.id === effectId);
  if (matches.length !== 1) throw coded('plugin_effect_not_found', '找不到唯一的外掛效果實例。');
  return matches[0].index;
}

function commitInstance(scope: ExecutorScope, clip: Clip, effects: readonly JsonRecord[]): AgentCommandResult {
  const project = scope.document();
  const next = withEffects(clip, effects);
  const changed = JSON.stringify(next) !== JSON.stringify(clip);
  if (changed) {
    const clips = project.clips.map((candidate) => (candidate.id === clip.id ? next : candidate));
    scope.commitAgentClips(project, clips, scope.session.state.selectedClipId || undefined, scope.session.state.selectedClipIds);
  }
  return {
    message: changed ? '已更新片段外掛，可復原。' : '外掛設定沒有變更。',
    data: { changed, clips: [{ clipId: clip.id, effects: effectsOf(changed ? next : clip) }] },
  };
}

function registryUnavailable(command: AgentCommand): AgentCommandResult {
  validateCommand(command);
  throw coded('plugin_registry_unavailable', REGISTRY_NOT_READY);
}

export const videoPluginCommands: CommandTable = {
  refresh_video_plugins: registryUnavailable,
  apply_video_plugin: registryUnavailable,
  update_video_plugin: registryUnavailable,
  set_video_plugin_enabled(command, scope) {
    validateCommand(command);
    if (command.enabled === true) throw coded('plugin_registry_unavailable', REGISTRY_NOT_READY);
    const clip = instanceClip(scope, command);
    const index = instanceIndex(clip, command.effectId);
    return commitInstance(
      scope,
      clip,
      effectsOf(clip).map((effect, at) => (at === index ? { ...effect, enabled: false } : effect)),
    );
  },
  remove_video_plugin(command, scope) {
    validateCommand(command);
    const clip = instanceClip(scope, command);
    const index = instanceIndex(clip, command.effectId);
    return commitInstance(
      scope,
      clip,
      effectsOf(clip).filter((_, at) => at !== index),
    );
  },
  move_video_plugin(command, scope) {
    validateCommand(command);
    const clip = instanceClip(scope, command);
    const index = instanceIndex(clip, command.effectId);
    const effects = [...effectsOf(clip)];
    const target = index + (command.direction as number);
    if (target >= 0 && target < effects.length) [effects[index], effects[target]] = [effects[target], effects[index]];
    return commitInstance(scope, clip, effects);
  },
};
