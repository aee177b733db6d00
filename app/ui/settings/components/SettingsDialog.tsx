// The settings dialog: five tabs of preferences. Project settings (software settings, AI connection)
// are written through the project setter at once; window preferences stay in browser storage.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { createAgentBridge, nativeVideoDecoderCapabilities } from '../../../../pages/ground/bridge/index.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { pageKeyRemapStore } from '../../keys/keyRemap.ts';
import { readStoredJson, writeStoredJson } from '../../../../pages/ground/storage/storage.ts';
import type { AutosaveStatus } from '../../root/useAutosave.ts';
import type { CacheStatus } from '../../root/useCacheStatus.ts';
import { useWindowPreferences } from '../windowPreferences.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { AiConnection, SoftwareSettings } from '../../../../project/ui/model/settings.ts';
import {
  aiConnectionBadge,
  aiConnectionPreset,
  cacheSizeText,
  interfaceLanguageOf,
  SETTINGS_TAB_KEY,
  SETTINGS_TABS,
  settingsTabOf,
  TAB_TEXTS,
  TRANSCRIPTION_CHOICES,
  volumeFromSlider,
  withTranscriptionProvider,
  type SettingsTab,
} from '../settingsModel.ts';
import { createStorageClient, type StorageClient } from '../storageClient.ts';
import { CommittedNumberField } from './CommittedNumberField.tsx';
import { PREVIEW_QUALITY_PROFILES } from '../../../../pages/ui/playback/previewQuality.ts';
import { KeyRemapEditor } from './KeyRemapEditor.tsx';
import { AdvancedSettings } from './AdvancedSettings.tsx';
import { ResourcesSection } from './ResourcesSection.tsx';
import { SettingsSection } from './SettingsSection.tsx';
import { StorageSection } from './StorageSection.tsx';

export interface SettingsDialogProps {
  readonly project: ProjectDocument;
  readonly setProject: (update: (latest: ProjectDocument) => ProjectDocument) => void;
  readonly autosaveStatus: AutosaveStatus;
  readonly cacheStatus: CacheStatus;
  readonly audioOutputs: { readonly devices: readonly MediaDeviceInfo[]; readonly supported: boolean };
  readonly onClose: () => void;
  readonly storageClient?: StorageClient;
  readonly loadAiProviders?: () => Promise<unknown>;
}

interface ProviderEntry {
  readonly id: string;
  readonly label: string;
  readonly enabled: boolean;
  readonly available: boolean;
  readonly reason?: string;
}

function readProviders(reply: unknown): { readonly providers: readonly ProviderEntry[]; readonly error?: string; readonly configPath?: string } {
  const list = isRecord(reply) && Array.isArray(reply.providers) ? reply.providers : [];
  const providers = list.filter(isRecord).map((entry) => ({
    id: String(entry.id ?? ''),
    label: String(entry.label ?? entry.id ?? ''),
    enabled: entry.enabled !== false,
    available: entry.available !== false,
    reason: typeof entry.reason === 'string' ? entry.reason : undefined,
  }));
  const configPath = isRecord(reply) && typeof reply.configPath === 'string' && reply.configPath ? reply.configPath : undefined;
  return { providers, error: isRecord(reply) && typeof reply.error === 'string' && reply.error ? reply.error : undefined, configPath };
}

export function SettingsDialog({ project, setProject, autosaveStatus, cacheStatus, audioOutputs, onClose, storageClient, loadAiProviders }: SettingsDialogProps) {
  const [tab, setTab] = useState<SettingsTab>(() => settingsTabOf(readStoredJson(SETTINGS_TAB_KEY)));
  const [preferences, updatePreferences] = useWindowPreferences();
  const language = interfaceLanguageOf(typeof navigator === 'undefined' ? [] : [...(navigator.languages ?? [navigator.language])]);
  const client = useMemo(() => storageClient ?? createStorageClient(), [storageClient]);
  const [providers, setProviders] = useState<ReturnType<typeof readProviders> | { readonly failure: string } | null>(null);
  const [decoder, setDecoder] = useState<{ readonly available: boolean; readonly name: string }>({ available: false, name: '' });
  useEffect(() => {
    let live = true;
    nativeVideoDecoderCapabilities().then(
      (reply) => live && setDecoder({ available: reply.available === true, name: String(reply.decoder ?? '') }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  const settings = project.softwareSettings;
  const connection = project.aiConnection as AiConnection;

  const loadProviders = useMemo(() => loadAiProviders ?? (() => createAgentBridge().loadAiProviders()), [loadAiProviders]);
  const reloadProviders = (): void => {
    loadProviders().then(
      (reply) => setProviders(readProviders(reply)),
      (error: unknown) => setProviders({ failure: error instanceof Error ? error.message : String(error) }),
    );
  };
  useEffect(reloadProviders, [loadProviders]);

  const chooseTab = (next: SettingsTab): void => {
    setTab(next);
    writeStoredJson(SETTINGS_TAB_KEY, next);
  };
  const updateSettings = (groupKey: keyof SoftwareSettings, change: Readonly<Record<string, unknown>>, replace = false): void =>
    setProject((latest) => {
      const current = latest.softwareSettings as Record<string, unknown>;
      const group = isRecord(current[groupKey]) ? current[groupKey] : {};
      return { ...latest, softwareSettings: { ...latest.softwareSettings, [groupKey]: replace ? change : { ...group, ...change } } };
    });
  const setConnection = (next: AiConnection): void => setProject((latest) => ({ ...latest, aiConnection: next }));

  const autosave = settings.autosave;
  const playback = settings.playback;
  const transcription = settings.transcription;
  const choice = TRANSCRIPTION_CHOICES.find((entry) => entry.id === transcription.providerId) ?? TRANSCRIPTION_CHOICES[0];
  const model = choice.models.find((entry) => entry.value === transcription.model);
  const guidance = settings.aiGuidance;
  const selectedPreset = guidance.presets.find((preset) => preset.id === guidance.selectedPresetId);
  const listed = providers && 'providers' in providers ? providers.providers : [];
  const chosenProvider = listed.find((entry) => entry.id === connection.providerId);

  const autosaveBadge = !autosave.enabled ? '已關閉' : autosaveStatus.state === 'saving' ? '存檔中' : autosaveStatus.state === 'error' ? '錯誤' : '已啟用';
  const cacheReady = cacheStatus.state === 'ready' && isRecord(cacheStatus.status) ? cacheStatus.status : undefined;
  const cacheBadge =
    cacheStatus.state === 'loading'
      ? '計算中'
      : cacheStatus.state === 'error'
        ? '錯誤'
        : `${cacheSizeText(Number(cacheReady?.sizeBytes ?? 0))} / ${cacheSizeText(Number(cacheReady?.maxSizeBytes ?? 0))}`;
  const aiBadge = aiConnectionBadge(chosenProvider, connection.status, providers !== undefined && providers !== null && 'failure' in providers);

  const general = (
    <>
      <SettingsSection title="介面">
        <p className="settings-hint">面板顯示</p>
        {(
          [
            ['layoutMode', '停靠式版面（面板排成不重疊的區塊，拖分隔線調整大小、拖分頁停靠；關閉＝舊版自由浮動視窗）'],
            ['compactUi', '緊湊介面（縮小間距與按鈕高度、收掉分頁已顯示的重複標題，讓預覽與時間軸更大）'],
            ['raiseOnShow', '面板開啟時自動置頂（從 Window 選單開啟時，直接升到最上層、不被其他面板遮住）'],
            ['panelShadow', '面板顯示陰影（關閉時，面板底下沒有陰影）'],
          ] as const
        ).map(([key, label]) => (
          <label key={key} className="settings-check">
            <input
              type="checkbox"
              checked={key === 'layoutMode' ? preferences.layoutMode === 'docked' : preferences[key]}
              onChange={(event) =>
                updatePreferences(key === 'layoutMode' ? { layoutMode: event.target.checked ? 'docked' : 'floating' } : { [key]: event.target.checked })
              }
            />
            {label}
          </label>
        ))}
        <p className="settings-note">這些是介面偏好，不會存進專案檔。</p>
      </SettingsSection>
      <SettingsSection title="導入自動化">
        <label className="settings-check">
          <input
            type="checkbox"
            checked={settings.importAutomation.autoFillSilentStereoChannel !== false}
            onChange={(event) => updateSettings('importAutomation', { autoFillSilentStereoChannel: event.target.checked })}
          />
          導入聲音時自動判斷單邊聲道並填軌
        </label>
      </SettingsSection>
      <SettingsSection title="播放" badge={audioOutputs.supported ? '可選輸出' : '系統預設'}>
        <label className="settings-field">
          監聽方式
          <select value={String(playback.monitoringMode)} onChange={(event) => updateSettings('playback', { monitoringMode: event.target.value })}>
            <option value="processed">處理後監聽（套用左右聲道、音量表）</option>
            <option value="source">原始聲道監聽（排查用）</option>
          </select>
        </label>
        <label className="settings-field">
          影片解碼
          <select value={String(playback.videoDecodeStrategy)} onChange={(event) => updateSettings('playback', { videoDecodeStrategy: event.target.value })}>
            <option value="webcodecs_worker">WebCodecs + Worker（預設）</option>
            <option value="native_media_element">原生 video fallback</option>
          </select>
        </label>
        <label className="settings-field">
          預覽品質
          <select value={String(playback.previewQuality)} onChange={(event) => updateSettings('playback', { previewQuality: event.target.value })}>
            {PREVIEW_QUALITY_PROFILES.map(({ value, label }) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <p className="settings-note">播放、暫停停格與剪接點預載會共用這個品質。</p>
        <label className="settings-check">
          <input
            type="checkbox"
            disabled={!decoder.available}
            checked={playback.macosGpuDecodeEnabled !== false}
            onChange={(event) => updateSettings('playback', { macosGpuDecodeEnabled: event.target.checked })}
          />
          GPU 播放（顯示卡硬體解碼，預設開）
        </label>
        <p className="settings-note">
          {decoder.available
            ? `${decoder.name} 可用。播放時影片由顯示卡解碼、合成（多軌 4K 也順）；若失敗會自動回到一般預覽。`
            : '這台電腦目前沒有可用的原生 GPU 解碼服務。'}
        </p>
        <p className="settings-note">
          預覽一律用原生合成器（0.3.316）：時間軸的影片、聲音、轉場和算好的字卡都交給原生播放器在同一個合成器裡播——換段無縫、4K HEVC
          不用代理檔、轉場跟輸出用同一套外掛、字卡跟影片同一格。
          字卡做好後會在背景先算好（放在專案檔旁的「專案名_Render／字卡」資料夾），算好前先用網頁即時畫、轉場用近似的做法頂著，算好就自動切換。
          預覽還看不到：影片外掛效果、左右聲道設定（輸出時照常套用）。
        </p>
        <label className="settings-field">
          輸出裝置
          <select
            value={String(playback.outputDeviceId ?? '')}
            disabled={!audioOutputs.supported}
            onChange={(event) => {
              const device = audioOutputs.devices.find((entry) => entry.deviceId === event.target.value);
              updateSettings('playback', { outputDeviceId: event.target.value, outputDeviceLabel: device?.label || undefined });
            }}
          >
            <option value="">系統預設輸出</option>
            {audioOutputs.devices.map((device, index) => (
              <option key={device.deviceId} value={device.deviceId}>
                {device.label || `音訊輸出 ${index + 1}`}
              </option>
            ))}
          </select>
        </label>
        <label className="settings-field">
          主音量
          <input
            type="range"
            min={0}
            max={100}
            step={5}
            value={Math.round(Number(playback.volume ?? 1) * 100)}
            onChange={(event) => updateSettings('playback', volumeFromSlider(Number(event.target.value)))}
          />
        </label>
        <label className="settings-check">
          <input type="checkbox" checked={playback.muted === true} onChange={(event) => updateSettings('playback', { muted: event.target.checked })} />
          靜音
        </label>
        {!audioOutputs.supported && <p className="settings-note">目前會使用系統預設輸出。</p>}
      </SettingsSection>
      <SettingsSection title="自動存檔" badge={autosaveBadge}>
        <label className="settings-check">
          <input type="checkbox" checked={autosave.enabled !== false} onChange={(event) => updateSettings('autosave', { enabled: event.target.checked })} />
          自動寫入保護檔
        </label>
        <label className="settings-field">
          間隔秒數
          <CommittedNumberField
            value={autosave.intervalSeconds}
            min={5}
            max={600}
            step={5}
            onCommit={(intervalSeconds) => updateSettings('autosave', { intervalSeconds })}
          />
        </label>
        <p className="settings-status" data-autosave-state={autosaveStatus.state}>
          {autosaveStatus.state === 'saved'
            ? `最近自動存檔：${autosaveStatus.savedAt || '-'} · ${autosaveStatus.path}`
            : autosaveStatus.state === 'error'
              ? `自動存檔失敗：${autosaveStatus.message}`
              : '會寫到 autosaves 保護檔，不會覆蓋手動儲存的專案檔。'}
        </p>
      </SettingsSection>
    </>
  );

  const ai = (
    <>
      <SettingsSection title="AI 連接" badge={aiBadge}>
        <label className="settings-field">
          Provider
          <select value={connection.providerId} onChange={(event) => setConnection(aiConnectionPreset(event.target.value))}>
            {(listed.length > 0
              ? listed
                  .filter((entry) => entry.enabled || entry.id === connection.providerId)
                  .map((entry) => [entry.id, `${entry.label}${entry.available ? '' : '（找不到，請先安裝）'}`] as const)
              : ([
                  ['hermes', 'Hermes Agent'],
                  ['claude', 'Claude（本機登入）'],
                  ['codex', 'Codex（本機登入）'],
                ] as const)
            ).map(([id, label]) => (
              <option key={id} value={id}>
                {label}
              </option>
            ))}
            <option value="mock">Mock AI（測試用，不是真的 AI）</option>
            <option value="openai">OpenAI</option>
            <option value="local">Local Model</option>
          </select>
        </label>
        <label className="settings-field">
          模型
          <input type="text" value={connection.model} onChange={(event) => setConnection({ ...connection, model: event.target.value })} />
        </label>
        {typeof connection.endpoint === 'string' && (
          <label className="settings-field">
            Endpoint
            <input type="text" value={connection.endpoint} onChange={(event) => setConnection({ ...connection, endpoint: event.target.value })} />
          </label>
        )}
        {chosenProvider && !chosenProvider.available && <p className="settings-note settings-note--error">⚠ {chosenProvider.reason ?? ''}。</p>}
        {providers && 'error' in providers && providers.error && <p className="settings-note settings-note--error">⚠ {providers.error}</p>}
        {providers && 'failure' in providers && <p className="settings-note settings-note--error">⚠ 讀不到 AI 設定（本機服務還沒啟動？）：{providers.failure}</p>}
        <div className="settings-buttons">
          <button
            type="button"
            onClick={() =>
              void createAgentBridge()
                .openAiProviderSettings()
                .catch(() => undefined)
            }
          >
            開啟設定檔
          </button>
          <button type="button" onClick={reloadProviders}>
            重新讀取設定檔
          </button>
        </div>
        <p className="settings-note">
          Hermes、Claude、Codex 使用這台電腦已登入的 CLI，不需要把 API key 存進專案；AI
          圈選時會連同畫面截圖一起交給它們看。怎麼呼叫它們（執行檔位置、模型、思考強度、等待時間、要開放哪些工具）都寫在設定檔
          {providers && 'configPath' in providers && providers.configPath ? `：${providers.configPath}` : '裡'}
          ，改完按「重新讀取設定檔」就生效。模型欄位填 hermes-default／claude-default／codex-default 代表用設定檔裡的模型（沒填就是該 AI
          自己的預設）；填具體名稱則優先用這裡的。OpenAI API key 只從桌面後端環境讀取。
        </p>
      </SettingsSection>
      <SettingsSection title="聽打 AI" badge={String(transcription.providerName ?? '')}>
        <label className="settings-field">
          Provider
          <select value={choice.id} onChange={(event) => updateSettings('transcription', withTranscriptionProvider(transcription, event.target.value), true)}>
            {TRANSCRIPTION_CHOICES.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        <label className="settings-field">
          模型
          <select value={String(transcription.model)} onChange={(event) => updateSettings('transcription', { model: event.target.value })}>
            {choice.models.map((entry) => (
              <option key={entry.value} value={entry.value}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        {model && <p className="settings-hint">{model.hint}</p>}
        <label className="settings-field">
          語言
          <input type="text" value={String(transcription.language ?? '')} onChange={(event) => updateSettings('transcription', { language: event.target.value })} />
        </label>
        <label className="settings-check">
          <input
            type="checkbox"
            checked={transcription.convertSimplifiedToTraditional !== false}
            onChange={(event) => updateSettings('transcription', { convertSimplifiedToTraditional: event.target.checked })}
          />
          聽寫旁白導入時簡體轉繁體
        </label>
        {choice.id !== 'local_whisper' && (
          <>
            <label className="settings-field">
              工具路徑
              <input
                type="text"
                placeholder="/path/to/transcribe_srt.py"
                value={String(transcription.toolPath ?? '')}
                onChange={(event) => updateSettings('transcription', { toolPath: event.target.value })}
              />
            </label>
            <label className="settings-field">
              Python
              <input
                type="text"
                placeholder="python3 或 .venv/bin/python"
                value={String(transcription.pythonPath ?? '')}
                onChange={(event) => updateSettings('transcription', { pythonPath: event.target.value })}
              />
            </label>
          </>
        )}
      </SettingsSection>
      <SettingsSection title="AI 基本內容">
        <label className="settings-field">
          預設檔
          <select value={guidance.selectedPresetId} onChange={(event) => updateSettings('aiGuidance', { selectedPresetId: event.target.value })}>
            {guidance.presets.map((preset) => (
              <option key={preset.id} value={preset.id}>
                {preset.name}
              </option>
            ))}
          </select>
        </label>
        <textarea
          rows={10}
          value={selectedPreset?.content ?? ''}
          onChange={(event) =>
            updateSettings('aiGuidance', {
              presets: guidance.presets.map((preset) => (preset.id === guidance.selectedPresetId ? { ...preset, content: event.target.value } : preset)),
            })
          }
        />
      </SettingsSection>
    </>
  );

  const resources = (
    <>
      <StorageSection client={client} language={language} />
      <ResourcesSection client={client} language={language} />
      <SettingsSection title="媒體暫存區" badge={cacheBadge}>
        <label className="settings-field">
          容量上限（GB）
          <CommittedNumberField value={settings.cache.maxSizeGb} min={0.1} max={1000} step={0.1} onCommit={(maxSizeGb) => updateSettings('cache', { maxSizeGb })} />
        </label>
        {cacheStatus.state === 'ready' && (
          <p className="settings-note">
            位置：{String(cacheReady?.path ?? '')}{' '}
            {Number(cacheReady?.deletedFiles ?? 0) > 0
              ? `已從最舊檔案開始刪除 ${Number(cacheReady?.deletedFiles)} 個，釋放 ${cacheSizeText(Number(cacheReady?.freedBytes ?? 0))}。`
              : '超過容量時會自動從最舊的暫存檔開始刪除。'}
          </p>
        )}
        {cacheStatus.state === 'error' && <p className="settings-note settings-note--error">暫存區讀取失敗：{cacheStatus.message}</p>}
        {cacheStatus.state === 'loading' && <p className="settings-note">正在計算暫存區用量。</p>}
      </SettingsSection>
    </>
  );

  const advanced = <AdvancedSettings project={project} language={language} />;

  const bodies: Record<SettingsTab, ReactNode> = {
    general,
    shortcuts: <KeyRemapEditor store={pageKeyRemapStore()} language={language} />,
    ai,
    resources,
    advanced,
  };

  return (
    <TopLayerModal label="軟體設定" onDismiss={onClose}>
      <div className="settings-dialog settings-dialog--tabbed" role="dialog" aria-modal="true" aria-label="軟體設定" data-editor-keyboard-scope="local">
        <header className="settings-dialog__header">
          <h2>軟體設定</h2>
          <button type="button" onClick={onClose}>
            關閉
          </button>
        </header>
        <div className="settings-tabs">
          <div role="tablist" aria-label="設定分類" aria-orientation="vertical">
            {SETTINGS_TABS.map((id) => {
              const [title, hint] = TAB_TEXTS[id][language];
              return (
                <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'active' : undefined} onClick={() => chooseTab(id)}>
                  <strong>{title}</strong>
                  <small>{hint}</small>
                </button>
              );
            })}
          </div>
          <div role="tabpanel" className="settings-tabs__panel" data-tab={tab}>
            {bodies[tab]}
          </div>
        </div>
      </div>
    </TopLayerModal>
  );
}
