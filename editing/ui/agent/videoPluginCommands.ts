// Agent commands for the exec video plug-ins on clips. Applying, adjusting and enabling rescan the
// page's plug-in registry first and need it ready, and check each plug-in's manifest, revision and
// parameters; removing, reordering and disabling an instance already on a clip work without it.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';
import { execPluginRegistryStatus, rescanExecPlugins, type ExecPluginRegistryStatus } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import {
  execPluginPresetParams,
  initialExecPluginParams,
  validateExecPluginManifest,
  validateExecPluginParams,
} from '../../../preview/ui/renderers/model/execPluginManifest.ts';
import { normalizeExecPluginParams, type ExecPluginManifest } from '../../../preview/ui/renderers/model/execPluginParams.ts';
import { newSessionId } from './randomId.ts';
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

/** The page's plug-in registry as these commands use it: its state, and a rescan that waits. */
export interface VideoPluginRegistry {
  status(): ExecPluginRegistryStatus;
  rescan(): Promise<unknown>;
}

const pageRegistry: VideoPluginRegistry = { status: execPluginRegistryStatus, rescan: rescanExecPlugins };

const SUMMARY_STATES = ['unsupported', 'scanning', 'error', 'ready', 'pending'];
const MANIFEST_KEYS = ['schema', 'id', 'name', 'nameEn', 'version', 'vendor', 'kind', 'groups', 'params', 'presets', 'defaultPreset', 'neighbors', 'analysis'] as const;

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The registry summary the bridge publishes as `videoPlugins`. */
export function videoPluginsSummary(registry: ExecPluginRegistryStatus = execPluginRegistryStatus()) {
  const status = SUMMARY_STATES.includes(registry.status) ? registry.status : 'pending';
  return {
    status,
    scannedAt: textOrNull(registry.scannedAt),
    error: textOrNull(registry.error),
    items: registry.items.map((item) => {
      const manifest = isRecord(item.manifest) ? item.manifest : {};
      const { valid, errors } = validateExecPluginManifest(item.manifest);
      const revision = typeof item.revision === 'string' && item.revision !== '' ? item.revision : undefined;
      const copied: Record<string, unknown> = {};
      if (valid) for (const key of MANIFEST_KEYS) if (manifest[key] !== undefined) copied[key] = structuredClone(manifest[key]);
      return {
        id: textOrNull(manifest.id),
        name: textOrNull(manifest.name),
        available: status === 'ready' && item.available && valid && revision !== undefined,
        ...(revision === undefined ? {} : { revision }),
        ...(valid ? { manifest: copied } : {}),
        error: item.error ?? (valid ? null : errors.map((error) => `${error.path}: ${error.message}`).join('；')),
      };
    }),
  };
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

function disableInstance(command: AgentCommand, scope: ExecutorScope): AgentCommandResult {
  validateCommand(command);
  const clip = instanceClip(scope, command);
  const index = instanceIndex(clip, command.effectId);
  return commitInstance(
    scope,
    clip,
    effectsOf(clip).map((effect, at) => (at === index ? { ...effect, enabled: false } : effect)),
  );
}

function commitInstance(scope: ExecutorScope, clip: Clip, effects: readonly JsonRecord[]): AgentCommandResult {
  return commitClips(scope, [{ clip, effects }]);
}

/** Rescans and waits; fails unless the registry is then ready. */
async function readyRegistry(registry: VideoPluginRegistry): Promise<ExecPluginRegistryStatus> {
  await registry.rescan();
  const status = registry.status();
  if (status.status !== 'ready') throw coded('plugin_registry_unavailable', status.error ?? REGISTRY_NOT_READY);
  return status;
}

/** The checked manifest of an available plug-in, or nothing. */
function availableManifest(status: ExecPluginRegistryStatus, pluginId: unknown): ExecPluginManifest | undefined {
  const item = status.items.find((candidate) => isRecord(candidate.manifest) && candidate.manifest.id === pluginId);
  if (!item || !item.available || !validateExecPluginManifest(item.manifest).valid) return undefined;
  return item.manifest as ExecPluginManifest;
}

const isPluginOf = (pluginId: unknown) => (effect: JsonRecord) => effect.type === 'plugin' && effect.pluginId === pluginId;

/** Adds (apply) or adjusts (update) one instance of the plug-in on every listed clip. */
async function applyOrUpdate(registry: VideoPluginRegistry, command: AgentCommand, scope: ExecutorScope): Promise<AgentCommandResult> {
  // A malformed command is refused before the registry is rescanned for it.
  validateCommand(command);
  const before = scope.document();
  const status = await readyRegistry(registry);
  scope.assertUnchanged(before);
  const project = scope.document();
  const clipIds = command.clipIds as readonly string[];
  const clips = clipIds.map((clipId) => instanceClip(scope, { ...command, clipId }));
  const manifest = availableManifest(status, command.pluginId);
  if (!manifest) throw coded('plugin_unavailable', `外掛無法使用：${String(command.pluginId)}`);
  const item = status.items.find((candidate) => candidate.manifest === manifest);
  if (manifest.version !== command.pluginVersion || item?.revision !== command.pluginRevision)
    throw coded('plugin_revision_conflict', '外掛已更新，請重新查詢規格後操作。');
  const given = isRecord(command.params) ? command.params : {};
  const checked = validateExecPluginParams(manifest, given);
  if (!checked.valid) throw coded('invalid_plugin_params', checked.errors.map((error) => `${error.path}: ${error.message}`).join('；'));
  const preset = typeof command.preset === 'string' ? command.preset : undefined;
  if (preset !== undefined && !manifest.presets?.some((candidate) => candidate.name === preset)) throw coded('plugin_preset_not_found', `找不到外掛預設：${preset}`);
  const apply = command.type === 'apply_video_plugin';
  const next = clips.map((clip) => {
    const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
    const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
    const hasText = typeof clip.text === 'string' && clip.text !== '';
    if (hasText || asset?.type !== 'video' || track?.type !== 'video') throw coded('plugin_clip_ineligible', `片段不能套用影像外掛：${clip.id}`);
    const effects = effectsOf(clip);
    const existing = effects.filter(isPluginOf(command.pluginId));
    if (existing.length > 1) throw coded('plugin_instance_ambiguous', `片段含多個相同外掛：${clip.id}`);
    if (apply && existing.length === 1) throw coded('plugin_already_applied', `片段已套用此外掛，請使用 update_video_plugin：${clip.id}`);
    if (!apply && existing.length === 0) throw coded('plugin_not_applied', `片段尚未套用此外掛：${clip.id}`);
    const old = existing[0] ?? {
      id: `plugin-${manifest.id}-${newSessionId()}`,
      type: 'plugin',
      pluginId: manifest.id,
      enabled: true,
      params: initialExecPluginParams(manifest),
    };
    const oldParams = isRecord(old.params) ? old.params : {};
    const withPreset = preset === undefined ? oldParams : (execPluginPresetParams(manifest, oldParams, preset) ?? oldParams);
    const instance = {
      ...old,
      enabled: typeof command.enabled === 'boolean' ? command.enabled : old.enabled,
      params: normalizeExecPluginParams(manifest, { ...withPreset, ...given }),
    };
    if (existing.length === 1) return { clip, effects: effects.map((effect) => (effect === existing[0] ? instance : effect)) };
    return { clip, effects: manifest.analysis ? [instance, ...effects] : [...effects, instance] };
  });
  return commitClips(scope, next);
}

/** Commits every clip's new effect list as one undo step when any of them changed. */
function commitClips(scope: ExecutorScope, next: readonly { readonly clip: Clip; readonly effects: readonly JsonRecord[] }[]): AgentCommandResult {
  const project = scope.document();
  const updated = new Map(next.map(({ clip, effects }) => [clip.id, withEffects(clip, effects)]));
  const changed = next.some(({ clip }) => JSON.stringify(updated.get(clip.id)) !== JSON.stringify(clip));
  if (changed) {
    const clips = project.clips.map((candidate) => updated.get(candidate.id) ?? candidate);
    scope.commitAgentClips(project, clips, scope.session.state.selectedClipId || undefined, scope.session.state.selectedClipIds);
  }
  return {
    message: changed ? '已更新片段外掛，可復原。' : '外掛設定沒有變更。',
    data: { changed, clips: next.map(({ clip }) => ({ clipId: clip.id, effects: effectsOf(changed ? (updated.get(clip.id) as Clip) : clip) })) },
  };
}

export function createVideoPluginCommands(registry: VideoPluginRegistry = pageRegistry): CommandTable {
  return {
    async refresh_video_plugins(command) {
      validateCommand(command);
      const status = await readyRegistry(registry);
      return { message: '外掛清單已重新掃描。', data: videoPluginsSummary(status) };
    },
    apply_video_plugin: (command, scope) => applyOrUpdate(registry, command, scope),
    update_video_plugin: (command, scope) => applyOrUpdate(registry, command, scope),
    async set_video_plugin_enabled(command, scope) {
      validateCommand(command);
      if (command.enabled === true) {
        const before = scope.document();
        const status = await readyRegistry(registry);
        scope.assertUnchanged(before);
        const clip = instanceClip(scope, command);
        const index = instanceIndex(clip, command.effectId);
        if (!availableManifest(status, effectsOf(clip)[index].pluginId)) throw coded('plugin_unavailable', '外掛無法使用，不能啟用；可以停用或移除。');
        return commitInstance(
          scope,
          clip,
          effectsOf(clip).map((effect, at) => (at === index ? { ...effect, enabled: true } : effect)),
        );
      }
      return disableInstance(command, scope);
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
}

export const videoPluginCommands: CommandTable = createVideoPluginCommands();
