// Project-level settings records: the AI connection and the software settings.
import { clamp, clampedNumber, isRecord, nonBlankText, reuseRecord, toNumber, type JsonRecord } from './records.ts';

export interface AiConnection {
  readonly providerId: string;
  readonly providerName: string;
  readonly status: string;
  readonly model: string;
  readonly endpoint?: unknown;
  readonly userChosen?: unknown;
  readonly [key: string]: unknown;
}

export const DEFAULT_AI_CONNECTION: AiConnection = {
  providerId: 'hermes',
  providerName: 'Hermes',
  status: 'connected',
  model: 'hermes-default',
};

/** The default connection overlaid with the stored one; an unchosen "codex" falls back to the default. */
export function normalizeAiConnection(stored: unknown): AiConnection {
  if (!isRecord(stored)) return DEFAULT_AI_CONNECTION;
  const merged = { ...DEFAULT_AI_CONNECTION, ...stored } as AiConnection;
  if (merged.userChosen !== true && merged.providerId === 'codex') return DEFAULT_AI_CONNECTION;
  return reuseRecord(stored, merged);
}

interface TranscriptionProvider {
  readonly providerName: string;
  readonly model: string;
  readonly language: string;
  readonly toolPath?: string;
  readonly pythonPath?: string;
}

const TRANSCRIPTION_PROVIDERS: { readonly [id: string]: TranscriptionProvider } = {
  local_whisper: { providerName: '本機 Whisper', model: 'small', language: 'zh' },
  sensevoice_small: {
    providerName: 'SenseVoiceSmall（本機）',
    model: 'int8',
    language: 'auto',
    toolPath: 'scripts/sensevoice/transcribe_srt.py',
    pythonPath: '.venv-sensevoice/bin/python',
  },
  qwen3_asr_tool: {
    providerName: '阿里巴巴 Qwen3-ASR 工具',
    model: '1',
    language: 'zh',
    toolPath: 'scripts/qwen3-asr/transcribe_srt.py',
    pythonPath: '.venv-qwen-asr/bin/python',
  },
};

/** A transcription provider's defaults, or nothing for an id that names none. */
export function transcriptionProviderDefaults(providerId: string): TranscriptionProvider | undefined {
  return Object.hasOwn(TRANSCRIPTION_PROVIDERS, providerId) ? TRANSCRIPTION_PROVIDERS[providerId] : undefined;
}

export interface TranscriptionModelOption {
  readonly value: string;
  readonly label: string;
  readonly hint: string;
}

const WHISPER_MODEL_OPTIONS: readonly TranscriptionModelOption[] = [
  ['tiny', '最快，適合快速草稿。'],
  ['base', '速度優先的本機 Whisper 模型。'],
  ['small', '預設 Whisper 模型，速度與準確度折衷。'],
  ['medium', '比 small 準，速度較慢。'],
  ['large-v3', 'Whisper 高準確模型。'],
  ['large-v3-turbo', 'Whisper large 系列的較快版本。'],
].map(([value, hint]) => ({ value, label: value, hint }));

const SENSEVOICE_MODEL_OPTIONS: readonly TranscriptionModelOption[] = [
  { value: 'int8', label: 'SenseVoiceSmall INT8（CPU）', hint: '本機中／英／日／韓／粵語辨識；官方未列台語支援。歌唱、逐字入出點仍需人工校正。' },
];

const QWEN_ASR_MODEL_OPTIONS: readonly TranscriptionModelOption[] = [
  { value: '1', label: 'Qwen3-ASR-1.7B (MLX)', hint: '準確度優先，Apple Silicon 本機 MLX 執行；SRT 輸出會自動啟用時間戳。' },
  { value: '2', label: 'Qwen3-ASR-0.6B (MLX)', hint: '速度優先，適合先跑草稿；同樣輸出 SRT 時間戳。' },
];

/** The models a transcription provider offers; any id that is not a known tool gets local Whisper's. */
export function transcriptionModelOptions(providerId: string): readonly TranscriptionModelOption[] {
  if (providerId === 'sensevoice_small') return SENSEVOICE_MODEL_OPTIONS;
  if (providerId === 'qwen3_asr_tool') return QWEN_ASR_MODEL_OPTIONS;
  return WHISPER_MODEL_OPTIONS;
}

const PREVIEW_QUALITIES = ['very_high', 'high', 'good', 'medium', 'low'] as const;

export interface AiGuidancePreset {
  readonly id: string;
  readonly name: string;
  readonly content: string;
  readonly [key: string]: unknown;
}

const NARRATION_ROUGH_CUT = [
  '# AI 基本內容：旁白剪接',
  '',
  '## 素材導入',
  '- 導入聲音或影片時，先檢查左右聲道。如果只有左聲道有聲，將左聲道填到左右兩軌；如果只有右聲道有聲，將右聲道填到左右兩軌；如果左右都有聲，維持 stereo。',
  '- 不要因為素材缺 fps、duration 或 metadata 就讓整個剪接器停止，先用專案 fps 和可推估長度補齊。',
  '',
  '## 聽寫旁白',
  '- 使用阿里巴巴 Qwen3-ASR-1.7B 作為準確度優先的聽打模型。',
  '- 如果 1.7B 在本機實測過慢，可以改用同屬阿里巴巴 Qwen3-ASR-0.6B 完成 rough cut。',
  '- 聽打結果如果是簡體字，轉成繁體中文後再導入時間軸。',
  '',
  '## SRT 斷句',
  '- 旁白遇到逗號通常要斷句。',
  '- 只有逗號前面是 3 到 4 個可讀字時，這一句可以繼續，不必在該逗號斷句。',
  '- 每段字幕要短，優先讓畫面播放時容易讀。',
  '',
  '## 剪接規則',
  '- 刪掉長空白、測試段、口誤、重複句。',
  '- 說「重來一次」或明顯要求重講時，以後面那一次為準，前面的失敗版本刪掉。',
  '- 保留能接成正片的句子，不保留剪接思考、等待、咳嗽、停頓和無效語助詞。',
].join('\n');

const GENERAL_IMPORT = [
  '# AI 基本內容：通用導入檢查',
  '',
  '- 匯入任何外部素材前先檢查 metadata，缺值要補預設值，不讓專案壞掉。',
  '- 音訊先檢查左右聲道，單邊有聲時自動填到雙聲道。',
  '- 產生字幕或文字時，預設使用繁體中文。',
].join('\n');

export const BUILT_IN_GUIDANCE_PRESETS: readonly AiGuidancePreset[] = [
  { id: 'narration_rough_cut', name: '旁白 rough cut', content: NARRATION_ROUGH_CUT },
  { id: 'general_import', name: '通用導入檢查', content: GENERAL_IMPORT },
];

export interface SoftwareSettings {
  readonly transcription: JsonRecord;
  readonly importAutomation: JsonRecord;
  readonly autosave: { readonly enabled: unknown; readonly intervalSeconds: number; readonly [key: string]: unknown };
  readonly cache: { readonly maxSizeGb: number; readonly [key: string]: unknown };
  readonly playback: JsonRecord;
  readonly voiceover: JsonRecord;
  readonly aiGuidance: { readonly selectedPresetId: string; readonly presets: readonly AiGuidancePreset[]; readonly [key: string]: unknown };
  readonly textPresets?: unknown;
  readonly [key: string]: unknown;
}

function group(stored: JsonRecord, key: string): JsonRecord {
  return isRecord(stored[key]) ? stored[key] : {};
}

function normalizeTranscription(stored: JsonRecord): JsonRecord {
  const providerId = typeof stored.providerId === 'string' && stored.providerId in TRANSCRIPTION_PROVIDERS ? stored.providerId : 'local_whisper';
  const preset = TRANSCRIPTION_PROVIDERS[providerId];
  const normal: Record<string, unknown> = { ...stored, providerId };
  normal.providerName = nonBlankText(stored.providerName) ?? preset.providerName;
  normal.model = nonBlankText(stored.model) ?? preset.model;
  normal.language = nonBlankText(stored.language) ?? preset.language;
  normal.convertSimplifiedToTraditional = typeof stored.convertSimplifiedToTraditional === 'boolean' ? stored.convertSimplifiedToTraditional : true;
  for (const key of ['toolPath', 'pythonPath'] as const) {
    const value = nonBlankText(stored[key]) ?? preset[key];
    if (value === undefined) delete normal[key];
    else normal[key] = value;
  }
  return reuseRecord(stored, normal);
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/** A number setting: a number or numeric text; anything else (a flag included) is no number. */
function settingNumber(value: unknown): number {
  return typeof value === 'boolean' ? Number.NaN : toNumber(value);
}

/** A number setting limited to min..max; no number gives the fallback. */
function limitedSetting(value: unknown, min: number, max: number, fallback: number): number {
  return clampedNumber(settingNumber(value), min, max, fallback);
}

function normalizePlayback(stored: JsonRecord): JsonRecord {
  const normal: Record<string, unknown> = { ...stored };
  normal.outputDeviceId = typeof stored.outputDeviceId === 'string' ? stored.outputDeviceId : '';
  const label = nonBlankText(stored.outputDeviceLabel);
  if (label === undefined) delete normal.outputDeviceLabel;
  else normal.outputDeviceLabel = label;
  normal.monitoringMode = stored.monitoringMode === 'source' ? 'source' : 'processed';
  normal.videoDecodeStrategy = stored.videoDecodeStrategy === 'native_media_element' ? 'native_media_element' : 'webcodecs_worker';
  for (const key of ['macosGpuDecodeEnabled', 'textBackgroundRender', 'nativePreviewEngine', 'textTransitionPrerender']) {
    normal[key] = booleanOr(stored[key], true);
  }
  normal.previewQuality = (PREVIEW_QUALITIES as readonly unknown[]).includes(stored.previewQuality) ? stored.previewQuality : 'good';
  // Numbers stored as numeric text are converted before they are limited.
  const zoom = settingNumber(stored.previewZoomPercent);
  normal.previewZoomPercent = Number.isFinite(zoom) ? clamp(Math.round(zoom), 10, 400) : null;
  normal.volume = limitedSetting(stored.volume, 0, 1, 1);
  normal.muted = booleanOr(stored.muted, false);
  return reuseRecord(stored, normal);
}

function normalizeVoiceover(stored: JsonRecord): JsonRecord {
  const normal: Record<string, unknown> = { ...stored };
  normal.inputDeviceId = nonBlankText(stored.inputDeviceId) ?? '';
  const label = nonBlankText(stored.inputDeviceLabel);
  if (label === undefined) delete normal.inputDeviceLabel;
  else normal.inputDeviceLabel = label;
  normal.sampleRate = 48000;
  normal.channels = 1;
  return reuseRecord(stored, normal);
}

function normalizeGuidance(stored: JsonRecord): SoftwareSettings['aiGuidance'] {
  const storedList = Array.isArray(stored.presets) && stored.presets.length > 0 ? stored.presets : undefined;
  const presets = storedList
    ? Array.from(storedList, (entry, index): AiGuidancePreset => {
        const preset = isRecord(entry) ? entry : {};
        return reuseRecord(entry, {
          ...preset,
          id: nonBlankText(preset.id) ?? `preset_${index + 1}`,
          name: nonBlankText(preset.name) ?? `Preset ${index + 1}`,
          content: typeof preset.content === 'string' ? preset.content : '',
        });
      })
    : BUILT_IN_GUIDANCE_PRESETS;
  const ids = presets.map((preset) => preset.id);
  const defaultId = BUILT_IN_GUIDANCE_PRESETS[0].id;
  const selectedPresetId =
    typeof stored.selectedPresetId === 'string' && ids.includes(stored.selectedPresetId) ? stored.selectedPresetId : ids.includes(defaultId) ? defaultId : ids[0];
  const samePresets = storedList !== undefined && presets.every((preset, index) => storedList[index] === preset);
  return reuseRecord(stored, { ...stored, selectedPresetId, presets: samePresets ? storedList : presets });
}

/** The settings with every group read by its rules; unknown keys of every group are kept. */
export function normalizeSoftwareSettings(stored: unknown): SoftwareSettings {
  const settings = isRecord(stored) ? stored : {};
  const importAutomation = group(settings, 'importAutomation');
  const autosave = group(settings, 'autosave');
  const cache = group(settings, 'cache');
  const normal: Record<string, unknown> = {
    ...settings,
    transcription: normalizeTranscription(group(settings, 'transcription')),
    importAutomation: reuseRecord(importAutomation, {
      ...importAutomation,
      autoFillSilentStereoChannel: booleanOr(importAutomation.autoFillSilentStereoChannel, true),
    }),
    autosave: reuseRecord(autosave, {
      ...autosave,
      enabled: booleanOr(autosave.enabled, true),
      intervalSeconds: Math.round(limitedSetting(autosave.intervalSeconds, 5, 600, 30)),
    }),
    cache: reuseRecord(cache, {
      ...cache,
      maxSizeGb: clamp(Math.round(limitedSetting(cache.maxSizeGb, 0, Infinity, 5) * 10) / 10, 0.1, 1000),
    }),
    playback: normalizePlayback(group(settings, 'playback')),
    voiceover: normalizeVoiceover(group(settings, 'voiceover')),
    aiGuidance: normalizeGuidance(group(settings, 'aiGuidance')),
  };
  return reuseRecord(stored, normal as SoftwareSettings);
}
