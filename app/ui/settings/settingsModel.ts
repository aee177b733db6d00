// The settings dialog's pure parts: its tabs and the stored tab, size texts, the storage section's
// texts, the AI connection presets and the transcription choices.
import { transcriptionModelOptions, type AiConnection, type TranscriptionModelOption } from '../../../project/ui/model/settings.ts';

export const SETTINGS_TABS = ['general', 'shortcuts', 'ai', 'resources', 'advanced'] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

export const SETTINGS_TAB_KEY = 'korvel.settingsTab.v1';

export type InterfaceLanguage = 'zh' | 'en';

export const TAB_TEXTS: Readonly<Record<SettingsTab, Readonly<Record<InterfaceLanguage, readonly [string, string]>>>> = {
  general: { en: ['General', 'Interface, playback, autosave, import'], zh: ['一般', '介面、播放、自動存檔、導入'] },
  shortcuts: { en: ['Shortcuts', 'Change keys'], zh: ['快捷鍵', '更改按鍵'] },
  ai: { en: ['AI', 'AI connection, transcription'], zh: ['AI', 'AI 連接、聽打'] },
  resources: { en: ['Downloads & storage', 'Models, cache'], zh: ['資源下載與儲存', '模型、暫存區'] },
  advanced: { en: ['Advanced', 'Fonts, style categories'], zh: ['進階', '字型名稱、樣式分類'] },
};

/** The stored tab when it is one of the five, else "general". */
export function settingsTabOf(stored: unknown): SettingsTab {
  return (SETTINGS_TABS as readonly unknown[]).includes(stored) ? (stored as SettingsTab) : 'general';
}

/**
 * The interface language from the preferred languages: the first Chinese entry with a Traditional
 * script or a Taiwan, Hong Kong or Macau region gives Chinese (other Chinese entries are skipped); an
 * English entry gives English; nothing matching gives English.
 */
export function interfaceLanguageOf(languages: readonly string[]): InterfaceLanguage {
  for (const language of languages) {
    const tag = language.toLowerCase();
    if (tag === 'zh' || tag.startsWith('zh-')) {
      if (/(^|-)(hant|tw|hk|mo)(-|$)/.test(tag)) return 'zh';
      continue;
    }
    if (tag === 'en' || tag.startsWith('en-')) return 'en';
  }
  return 'en';
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** The cache section's sizes: "0 B" for nothing, else powers of 1024 up to TB, one decimal below 100. */
export function cacheSizeText(bytes: number): string {
  if (!(bytes > 0)) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  return `${value.toFixed(digits)} ${UNITS[unit]}`;
}

/** Storage and resource sizes: GB with two decimals from 1 GiB, MB with one from 1 MiB, else whole KB. */
export function storageSizeText(bytes: number): string {
  const value = Math.max(0, Number.isFinite(bytes) ? bytes : 0);
  if (value >= 2 ** 30) return `${(value / 2 ** 30).toFixed(2)} GB`;
  if (value >= 2 ** 20) return `${(value / 2 ** 20).toFixed(1)} MB`;
  return `${Math.round(value / 1024)} KB`;
}

/** Replaces {name} placeholders by name; an unknown name becomes empty. */
export function fillTemplate(text: string, values: Readonly<Record<string, string | number>>): string {
  return text.replace(/\{(\w+)\}/g, (_whole, name: string) => (name in values ? String(values[name]) : ''));
}

const STORAGE_KEYS = [
  'title',
  'intro',
  'models',
  'modelsHint',
  'cache',
  'cacheHint',
  'change',
  'reset',
  'show',
  'locked',
  'offline',
  'unreachable',
  'custom',
  'standard',
  'moveAsk',
  'moveYes',
  'moveNo',
  'cancel',
  'cacheNote',
  'clearOld',
  'keepOld',
  'tempTitle',
  'tempHint',
  'cleanOld',
  'cleanAll',
  'busy',
  'done',
  'moved',
  'switched',
] as const;
export type StorageTextKey = (typeof STORAGE_KEYS)[number];

const STORAGE_EN = [
  'Storage locations',
  'Choose where large files are kept, for example an external drive. Projects and exported videos are not affected.',
  'AI models',
  'Downloaded models (vocal separation, denoise, enhance…)',
  'Cache and temporary files',
  'Audio processing, plugin previews and temporary files made while exporting',
  'Change…',
  'Use default',
  'Show in Files',
  'Set by the developer environment',
  "Cannot reach the app's background service. Reopen settings and try again.",
  'Cannot be reached right now (is the drive connected?)',
  'Custom',
  'Default',
  'Move the downloaded models ({size}) to “{to}”?',
  'Move them (recommended)',
  "Don't move (download again when needed)",
  'Cancel',
  'Caches are rebuilt when needed, so they are not moved.',
  'Delete the old cache ({size})',
  'Keep it',
  'Temporary export files',
  'Left over from exports and processing. Safe to delete when nothing is running.',
  'Delete older than 1 day',
  'Delete all',
  'Working…',
  'Deleted {n} items, freed {size}.',
  'Done. The models were moved.',
  'Done.',
];

const STORAGE_ZH = [
  '存放位置',
  '大檔案要放在哪裡可以自己選，例如外接硬碟。專案和輸出的影片不受影響。',
  'AI 模型',
  '已下載的模型（人聲分離、降噪、畫質增強…）',
  '快取與暫存',
  '聲音處理、外掛預覽，以及輸出時產生的暫存檔',
  '更改位置…',
  '恢復預設',
  '在檔案管理員顯示',
  '由開發環境設定',
  '連不到 App 的背景服務。請關掉設定再開一次。',
  '現在讀不到（硬碟有接上嗎？）',
  '自訂',
  '預設',
  '要把已下載的模型（{size}）搬到「{to}」嗎？',
  '搬過去（建議）',
  '不搬（要用時重新下載）',
  '取消',
  '快取要用時會自動重算，所以不搬。',
  '清掉舊的快取（{size}）',
  '先留著',
  '輸出暫存',
  '輸出和處理留下來的暫存檔。沒有工作在跑的時候可以放心清掉。',
  '清除超過 1 天的',
  '全部清除',
  '處理中…',
  '清掉 {n} 項，釋放 {size}。',
  '完成，模型已搬過去。',
  '完成。',
];

export const STORAGE_TEXTS: Readonly<Record<InterfaceLanguage, Readonly<Record<StorageTextKey, string>>>> = {
  en: Object.fromEntries(STORAGE_KEYS.map((key, i) => [key, STORAGE_EN[i]])) as Record<StorageTextKey, string>,
  zh: Object.fromEntries(STORAGE_KEYS.map((key, i) => [key, STORAGE_ZH[i]])) as Record<StorageTextKey, string>,
};

/** The connection a provider choice installs: its preset, chosen by the user; a local model gets its server. */
export function aiConnectionPreset(providerId: string): AiConnection {
  const presets: Readonly<Record<string, readonly [string, string, string]>> = {
    codex: ['Codex', 'connected', 'codex-default'],
    claude: ['Claude', 'connected', 'claude-default'],
    hermes: ['Hermes', 'connected', 'hermes-default'],
    mock: ['Mock AI', 'mock', 'mock-edit-planner-v0'],
    openai: ['OpenAI', 'not_configured', 'gpt-5'],
    local: ['Local Model', 'not_configured', 'local-edit-planner'],
  };
  const [providerName, status, model] = presets[providerId] ?? presets.hermes;
  return {
    providerId: providerId in presets ? providerId : 'hermes',
    providerName,
    status,
    model,
    userChosen: true,
    ...(providerId === 'local' ? { endpoint: 'http://127.0.0.1:11434' } : {}),
  };
}

export interface TranscriptionChoice {
  readonly id: string;
  readonly label: string;
  readonly models: readonly TranscriptionModelOption[];
}

export const TRANSCRIPTION_CHOICES: readonly TranscriptionChoice[] = [
  { id: 'local_whisper', label: '本機 Whisper', models: transcriptionModelOptions('local_whisper') },
  { id: 'sensevoice_small', label: 'SenseVoiceSmall（本機）', models: transcriptionModelOptions('sensevoice_small') },
  { id: 'qwen3_asr_tool', label: '阿里巴巴 Qwen3-ASR 工具', models: transcriptionModelOptions('qwen3_asr_tool') },
];

/** A transcription group switched to another provider: the preset's fields dropped, for the normaliser to fill. */
export function withTranscriptionProvider(transcription: Readonly<Record<string, unknown>>, providerId: string): Record<string, unknown> {
  const rest: Record<string, unknown> = { ...transcription };
  for (const key of ['providerName', 'model', 'language', 'toolPath', 'pythonPath']) delete rest[key];
  return { ...rest, providerId };
}

/** The master volume slider (0..100, step 5) stores value / 100 and mutes exactly at 0. */
export function volumeFromSlider(value: number): { readonly volume: number; readonly muted: boolean } {
  const clamped = Math.max(0, Math.min(100, Math.round(value / 5) * 5));
  return { volume: clamped / 100, muted: clamped === 0 };
}

/**
 * The badge of the AI connection section: the chosen provider's availability when the service's list
 * holds it, otherwise the stored status. A stored "connected" is not shown when the list could not be
 * read at all: nothing has been connected to then, and the section shows the failure.
 */
export function aiConnectionBadge(chosen: { readonly available: boolean } | undefined, storedStatus: unknown, listFailed: boolean): string {
  if (chosen) return chosen.available ? '已連接' : '找不到';
  if (storedStatus === 'mock') return 'Mock';
  if (storedStatus === 'connected') return listFailed ? '錯誤' : '已連接';
  if (storedStatus === 'error') return '錯誤';
  return '未設定';
}
