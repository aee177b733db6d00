// The plug-in workspace: the video plug-ins of the selected clip on four tabs — what is applied, every
// plug-in to add, the plug-in folders to manage, and the sound tools. A request (menu, window event,
// the inspector's summary) switches the tab; "加入" adds a plug-in and shows it on the applied tab.
import { useEffect, useState, type ReactNode } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { PluginWorkspaceRequest } from '../../../audioStudio/pluginWorkspaceRequest.ts';
import type { EffectPluginInfo } from '../../../plan/planOptions.ts';
import { execPluginRegistryError, rescanExecPlugins } from '../../execPluginRegistry.ts';
import type { NativePluginEntry } from '../../model/nativeEffects.ts';
import { addPluginChoice, clipHasChoice, execChoice, execManifestId, nativeChoice, personChoice, type PluginChoice } from '../../model/pluginChoices.ts';
import { loadNativeEffects, type NativeEffectRegistry } from '../../nativeEffectRegistry.ts';

export type WorkspaceView = PluginWorkspaceRequest['view'];

const TABS: readonly (readonly [WorkspaceView, string])[] = [
  ['applied', '已套用'],
  ['all', '全部外掛'],
  ['manage', '管理'],
  ['audio', '聲音整理'],
];

const PERSON_SEARCH_TEXT = '人物去背 去背 person cutout 柯維';
const PERSON_TOOLTIP = '人物去背：自動找出畫面裡的人，去掉背景只留人。想讓人蓋在字上面，把這段影片放在字的上層軌。';
export const TWIN_NOTE = ' · 外部程式版（已有原生版）';

export interface PluginWorkspaceProps {
  readonly clip: Clip | undefined;
  readonly assetType: string | undefined;
  readonly locked: boolean;
  readonly request: PluginWorkspaceRequest;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly native: NativeEffectRegistry;
  readonly execPlugins: readonly EffectPluginInfo[];
  readonly desktop: boolean;
  /** The applied tab's content: the clip's plug-ins with their panels. */
  readonly applied: ReactNode;
  /** The sound tab's content: the audio studio. */
  readonly audio: ReactNode;
}

const lower = (text: string | undefined) => (text ?? '').toLowerCase();
const manifestText = (info: EffectPluginInfo, key: string): string | undefined => {
  const value = (info.manifest as Record<string, unknown> | null)?.[key];
  return typeof value === 'string' && value !== '' ? value : undefined;
};

/** Whether the trimmed, lower-cased query is in an exec plug-in's name, id or vendor. */
export function execMatches(info: EffectPluginInfo, query: string): boolean {
  const q = query.trim().toLowerCase();
  return [manifestText(info, 'name'), execManifestId(info), manifestText(info, 'vendor')].some((field) => lower(field).includes(q));
}

/** Whether the query is in a native effect's name, English name, id, author or category. */
export function nativeMatches(entry: NativePluginEntry, query: string): boolean {
  const q = query.trim().toLowerCase();
  return [entry.name, entry.nameEn, entry.id, entry.author, entry.category].some((field) => lower(field).includes(q));
}

/** The all and manage tabs' exec plug-ins: in all, those without a native effect of the same id. */
export function listedExecPlugins(plugins: readonly EffectPluginInfo[], natives: readonly NativePluginEntry[], view: 'all' | 'manage'): readonly EffectPluginInfo[] {
  const nativeIds = new Set(natives.map((entry) => entry.id));
  return plugins.filter((info) => view === 'manage' || !nativeIds.has(execManifestId(info) ?? ''));
}

function PluginCard(props: {
  readonly title: string;
  readonly line?: string;
  readonly tooltip?: string;
  readonly problem?: string;
  readonly details?: { readonly ok: boolean; readonly id: string; readonly folder?: string };
  readonly action?: { readonly label: string; readonly disabled: boolean; readonly run: () => void };
  readonly pluginId: string;
}) {
  return (
    <div className="plugin-workspace-card" data-plugin-id={props.pluginId} title={props.tooltip}>
      <strong className="plugin-workspace-card-name">{props.title}</strong>
      {props.line && <span className="plugin-workspace-card-line">{props.line}</span>}
      {props.problem && <span className="exec-plugin-error">{props.problem}</span>}
      {props.details && (
        <details className="plugin-workspace-card-details">
          <summary>{props.details.ok ? '可用 · 外掛資訊' : '載入失敗 · 外掛資訊'}</summary>
          <div>{props.details.id}</div>
          {props.details.folder && <div>{props.details.folder}</div>}
        </details>
      )}
      {props.action && (
        <button type="button" disabled={props.action.disabled} onClick={props.action.run}>
          {props.action.label}
        </button>
      )}
    </div>
  );
}

export function PluginWorkspace({ clip, assetType, locked, request, onUpdateClip, native, execPlugins, desktop, applied, audio }: PluginWorkspaceProps) {
  // A sound clip has no video plug-ins: a plain request for the workspace shows its sound tools.
  const requested = request.view === 'applied' && request.pluginId === undefined && assetType === 'audio' ? 'audio' : request.view;
  const [view, setView] = useState<WorkspaceView>(requested);
  const [query, setQuery] = useState('');
  const [scanning, setScanning] = useState(false);
  const [status, setStatus] = useState('');
  useEffect(() => setView(requested), [request]);

  const accepts = clip !== undefined && typeof clip.text !== 'string' && assetType === 'video';
  const label = clip ? (clip.label !== '' ? clip.label : clip.id) : '';
  const contextLine = accepts ? (locked ? '目前片段所在軌道已鎖定，解除鎖定後才能調整。' : `目前片段：${label}`) : '選取時間軸上的影片片段，即可加入影像外掛。';

  /** Adds the plug-in when the clip lacks it and shows the applied tab; only the tab for one it has. */
  const add = (choice: PluginChoice) => {
    if (!clip || !accepts || locked) return;
    const next = addPluginChoice(clip, choice);
    if (next !== clip) onUpdateClip(next);
    setView('applied');
  };
  const addAction = (choice: PluginChoice, usable: boolean) => ({
    label: clip && clipHasChoice(clip, choice) ? '調整' : '加入',
    disabled: !(accepts && !locked && usable),
    run: () => add(choice),
  });

  const rescan = async () => {
    setScanning(true);
    try {
      const [exec, natives] = await Promise.all([rescanExecPlugins(), loadNativeEffects(true)]);
      const failure = execPluginRegistryError();
      setStatus(
        failure
          ? `掃描失敗，保留上次結果：${failure}`
          : `掃描完成：${exec.filter((info) => info.available).length} 個外部程式外掛、${natives.effects.filter((entry) => entry.ok).length} 個畫面效果外掛`,
      );
    } catch (error) {
      setStatus(`掃描失敗：${error instanceof Error ? error.message : String(error)}`);
    } finally {
      setScanning(false);
    }
  };

  const browsing = view === 'all' || view === 'manage';
  const manage = view === 'manage';
  const natives = native.effects.filter((entry) => entry.retired !== true && nativeMatches(entry, query));
  const nativeIds = new Set(native.effects.map((entry) => entry.id));
  const execs = browsing ? listedExecPlugins(execPlugins, native.effects, view).filter((info) => execMatches(info, query)) : [];
  const personShown = !manage && PERSON_SEARCH_TEXT.includes(query.trim().toLowerCase());

  return (
    <div className="plugin-workspace">
      <div className="plugin-workspace-tabs" role="tablist" aria-label="外掛分類">
        {TABS.map(([id, text]) => (
          <button key={id} type="button" role="tab" aria-selected={view === id} className={view === id ? 'is-active' : ''} onClick={() => setView(id)}>
            {text}
          </button>
        ))}
      </div>
      {view !== 'audio' && !manage && <p className="plugin-workspace-context">{contextLine}</p>}
      {view !== 'audio' && !desktop && <p className="plugin-workspace-context">效果處理與外掛掃描需要桌面版柯維迅裁。</p>}
      {view === 'applied' && applied}
      {view === 'audio' && audio}
      {browsing && (
        <div className="plugin-workspace-browse">
          <div className="plugin-workspace-tools">
            <label>
              搜尋外掛
              <input type="search" placeholder="名稱、作者" value={query} onChange={(event) => setQuery(event.target.value)} />
            </label>
            {manage && (
              <button type="button" disabled={scanning || !desktop} onClick={() => void rescan()}>
                {scanning ? '掃描中…' : '重新掃描'}
              </button>
            )}
          </div>
          {manage && status && <p className="plugin-workspace-status">{status}</p>}
          <div className="plugin-workspace-cards">
            {personShown && <PluginCard pluginId={personChoice.key} title={personChoice.name} tooltip={PERSON_TOOLTIP} action={addAction(personChoice, true)} />}
            {natives.length === 0 && execs.length === 0 && <p className="panel-empty-hint">沒有符合的外掛。</p>}
            {natives.map((entry) => {
              const facts = `${entry.author ?? ''} · v${entry.version ?? '?'} · 畫面效果`;
              return (
                <PluginCard
                  key={`native:${entry.id}`}
                  pluginId={entry.id}
                  title={entry.name}
                  line={manage ? `${facts}（原生即時）${entry.description ? ` ${entry.description}` : ''}` : undefined}
                  tooltip={manage ? undefined : facts}
                  problem={entry.ok ? undefined : (entry.error ?? '目前無法載入')}
                  details={manage ? { ok: entry.ok, id: entry.id, folder: entry.folder } : undefined}
                  action={manage ? undefined : addAction(nativeChoice(entry), entry.ok)}
                />
              );
            })}
            {execs.map((info) => {
              const choice = execChoice(info);
              const id = execManifestId(info) ?? info.dir;
              const line = `${manifestText(info, 'vendor') ?? ''} · ${manifestText(info, 'version') ?? '未知版本'}${nativeIds.has(id) ? TWIN_NOTE : ''}`;
              return (
                <PluginCard
                  key={`exec:${info.dir}`}
                  pluginId={id}
                  title={choice?.name ?? '無法辨識的外掛'}
                  line={manage ? line : undefined}
                  tooltip={manage ? undefined : line}
                  problem={info.available ? undefined : (info.error ?? '目前無法載入')}
                  details={manage ? { ok: info.available, id, folder: info.dir } : undefined}
                  action={manage || !choice ? undefined : addAction(choice, info.available)}
                />
              );
            })}
          </div>
          {manage && native.userFolder && <p className="plugin-workspace-context">畫面效果外掛資料夾：{native.userFolder}（說明見裡面的 AGENTS.md）</p>}
        </div>
      )}
    </div>
  );
}
