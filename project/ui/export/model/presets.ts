// The export's purpose presets (what the file is for: codec, container, format line) and quality
// presets (bits per pixel and bit-rate bounds the size estimate uses).

export type PurposeId = 'social' | 'hevc' | 'av1' | 'apple' | 'audio_wav' | 'audio_mp3' | 'gif';
export type RenderFormat = 'mp4' | 'mov' | 'wav' | 'mp3' | 'gif';
export type RenderCodec = 'h264' | 'hevc' | 'av1' | 'prores';

export interface PurposePreset {
  readonly id: PurposeId;
  readonly label: string;
  readonly description: string;
  readonly codec: RenderCodec;
  /** The file extension, sent as the request's `format`. */
  readonly extension: RenderFormat;
  readonly formatText: string;
  readonly audioOnly: boolean;
  readonly gif: boolean;
}

const preset = (
  id: PurposeId,
  label: string,
  description: string,
  codec: RenderCodec,
  extension: RenderFormat,
  formatText: string,
  flag?: 'audio' | 'gif',
): PurposePreset => ({ id, label, description, codec, extension, formatText, audioOnly: flag === 'audio', gif: flag === 'gif' });

/** In display order. */
export const PURPOSE_PRESETS: readonly PurposePreset[] = [
  preset('social', '社群使用', 'YouTube、IG、FB、網頁。檔案小、上傳快', 'h264', 'mp4', 'MP4 · H.264 · 8 位元 · AAC'),
  preset('hevc', '社群・小檔案', 'H.265：同樣畫質檔案小約一半。iPhone、YouTube、IG 都能播', 'hevc', 'mp4', 'MP4 · H.265（HEVC）· 8 位元 · AAC'),
  preset('av1', '社群・最小檔案', 'AV1：同畫質比 H.265 再小約兩成。YouTube、新手機和瀏覽器能播；用 CPU 編碼，輸出較慢', 'av1', 'mp4', 'MP4 · AV1 · 8 位元 · AAC'),
  preset(
    'apple',
    '蘋果原生',
    'Apple ProRes 422 HQ，10 位元。給 Final Cut、QuickTime、保存母帶，檔案很大',
    'prores',
    'mov',
    'MOV · Apple ProRes 422 HQ · 10 位元 4:2:2 · PCM',
  ),
  preset('audio_wav', '只要聲音・WAV', '無損音質，給 Podcast 後製、音樂軟體', 'h264', 'wav', 'WAV · 24 位元 · 48 kHz 立體聲', 'audio'),
  preset('audio_mp3', '只要聲音・MP3', '檔案小，給 Podcast 上架、傳給別人聽', 'h264', 'mp3', 'MP3 · 320 kbps · 48 kHz 立體聲', 'audio'),
  preset('gif', '動圖・GIF', '聊天、簡報、網頁的小動畫。沒有聲音，建議 10 秒內', 'h264', 'gif', 'GIF · 寬 540 · 每秒 12 張 · 128 色 · 無聲音', 'gif'),
];

/** The preset with this id; "social" for anything else. */
export function purposePreset(id: unknown): PurposePreset {
  return PURPOSE_PRESETS.find((entry) => entry.id === id) ?? PURPOSE_PRESETS[0];
}

export type QualityId = 'extreme' | 'high' | 'standard' | 'fast';

export interface QualityPreset {
  readonly id: QualityId;
  readonly label: string;
  readonly description: string;
  readonly bitsPerPixel: number;
  /** Bits per second. */
  readonly minBitRate: number;
  readonly maxBitRate: number;
}

export const QUALITY_PRESETS: readonly QualityPreset[] = [
  { id: 'extreme', label: '極致', description: '最高細節，檔案最大', bitsPerPixel: 0.38, minBitRate: 18_000_000, maxBitRate: 65_000_000 },
  { id: 'high', label: '高畫質', description: '推薦發佈品質', bitsPerPixel: 0.26, minBitRate: 12_000_000, maxBitRate: 45_000_000 },
  { id: 'standard', label: '標準', description: '畫質與容量平衡', bitsPerPixel: 0.16, minBitRate: 8_000_000, maxBitRate: 28_000_000 },
  { id: 'fast', label: '快速', description: '快速預覽與檢查', bitsPerPixel: 0.1, minBitRate: 5_000_000, maxBitRate: 18_000_000 },
];

export const DEFAULT_QUALITY: QualityId = 'high';

/** The quality with this id; "high" for anything else. */
export function qualityPreset(id: unknown): QualityPreset {
  return QUALITY_PRESETS.find((entry) => entry.id === id) ?? QUALITY_PRESETS[1];
}

/** Whether the preset's panel shows the quality and GPU controls (not for ProRes, sound only or GIF). */
export function hasVideoEncoderControls(purpose: PurposePreset): boolean {
  return purpose.codec !== 'prores' && !purpose.audioOnly && !purpose.gif;
}
