// What each export format is made of: container, picture encoder and settings, sound encoder, and
// the picture size and rate the file must have.

export type ExportFormat = 'mp4' | 'mov' | 'wav' | 'mp3' | 'gif';
export type VideoCodecChoice = 'h264' | 'hevc' | 'av1' | 'prores' | 'gif';
export type ExportQuality = 'extreme' | 'high' | 'standard' | 'fast';

export const EXPORT_FORMATS: readonly ExportFormat[] = ['mp4', 'mov', 'wav', 'mp3', 'gif'];

export const GIF_WIDTH = 540;
export const GIF_FPS = 12;
export const GIF_COLOURS = 128;

/** The HDR transfer of a project's colour standard, or undefined for SDR. */
export type HdrTransfer = 'pq' | 'hlg';

export interface EncodeChoice {
  readonly format: ExportFormat;
  /** undefined for the sound-only formats. */
  readonly video?: VideoCodecChoice;
  readonly hasAudio: boolean;
  readonly hdr?: HdrTransfer;
  readonly quality: ExportQuality;
}

export function isExportFormat(value: unknown): value is ExportFormat {
  return typeof value === 'string' && (EXPORT_FORMATS as readonly string[]).includes(value);
}

export function exportQuality(value: unknown): ExportQuality {
  return value === 'extreme' || value === 'standard' || value === 'fast' ? value : 'high';
}

/**
 * The encoders of an export: MOV is ProRes, GIF its own; an MP4 takes the asked codec (H.264 when
 * none or one MP4 cannot hold), and an HDR project's MP4 is 10-bit HEVC whatever was asked, since
 * H.264 and 8-bit files cannot carry its picture.
 */
export function encodeChoice(format: ExportFormat, codec: unknown, quality: unknown, hdr: HdrTransfer | undefined): EncodeChoice {
  const q = exportQuality(quality);
  if (format === 'wav' || format === 'mp3') return { format, hasAudio: true, quality: q };
  if (format === 'gif') return { format, video: 'gif', hasAudio: false, quality: q };
  if (format === 'mov') return { format, video: 'prores', hasAudio: true, quality: q, ...(hdr ? { hdr } : {}) };
  if (hdr) return { format, video: 'hevc', hasAudio: true, quality: q, hdr };
  const video: VideoCodecChoice = codec === 'hevc' || codec === 'av1' ? codec : 'h264';
  return { format, video, hasAudio: true, quality: q };
}

const X264_CRF: Readonly<Record<ExportQuality, number>> = { extreme: 14, high: 18, standard: 22, fast: 26 };
const X265_CRF: Readonly<Record<ExportQuality, number>> = { extreme: 16, high: 20, standard: 24, fast: 28 };
const SVT_AV1_CRF: Readonly<Record<ExportQuality, number>> = { extreme: 22, high: 28, standard: 34, fast: 40 };

const HDR_TRC: Readonly<Record<HdrTransfer, string>> = { pq: 'smpte2084', hlg: 'arib-std-b67' };

function hdrTags(hdr: HdrTransfer): readonly string[] {
  return ['-color_primaries', 'bt2020', '-color_trc', HDR_TRC[hdr], '-colorspace', 'bt2020nc'];
}

/** FFmpeg output options of the picture (before the output path), for a picture of the given rate. */
export function videoEncodeArgs(choice: EncodeChoice): readonly string[] {
  switch (choice.video) {
    case undefined:
      return ['-vn'];
    case 'gif':
      return ['-loop', '0'];
    case 'h264':
      return ['-c:v', 'libx264', '-preset', 'medium', '-crf', String(X264_CRF[choice.quality]), '-pix_fmt', 'yuv420p'];
    case 'hevc': {
      const crf = String(X265_CRF[choice.quality]);
      if (!choice.hdr) return ['-c:v', 'libx265', '-preset', 'medium', '-crf', crf, '-pix_fmt', 'yuv420p', '-tag:v', 'hvc1', '-x265-params', 'log-level=error'];
      const params = `log-level=error:colorprim=bt2020:transfer=${HDR_TRC[choice.hdr]}:colormatrix=bt2020nc`;
      return ['-c:v', 'libx265', '-preset', 'medium', '-crf', crf, '-pix_fmt', 'yuv420p10le', '-tag:v', 'hvc1', '-x265-params', params, ...hdrTags(choice.hdr)];
    }
    case 'av1':
      return ['-c:v', 'libsvtav1', '-preset', '8', '-crf', String(SVT_AV1_CRF[choice.quality]), '-pix_fmt', 'yuv420p'];
    case 'prores':
      // ProRes 422 HQ, 10-bit 4:2:2, through the frame-threaded encoder (several times faster
      // than the slice-searching one for files players read the same way).
      return ['-c:v', 'prores_aw', '-profile:v', '3', '-pix_fmt', 'yuv422p10le', '-vendor', 'apl0', ...(choice.hdr ? hdrTags(choice.hdr) : [])];
  }
}

/**
 * The engine's own encoder options when it can write the export's picture itself, in the same codec,
 * quality and picture form FFmpeg would (one encode, no intermediate movie); undefined for GIF and
 * HDR, whose picture FFmpeg encodes from the engine's movie.
 */
export function engineEncodeArgs(choice: EncodeChoice): readonly string[] | undefined {
  if (choice.hdr) return undefined;
  switch (choice.video) {
    case 'h264':
      return ['--encode', 'h264', '--crf', String(X264_CRF[choice.quality]), '--preset', 'medium', '--container', 'mp4'];
    case 'hevc':
      return ['--encode', 'hevc', '--crf', String(X265_CRF[choice.quality]), '--preset', 'medium', '--container', 'mp4'];
    case 'av1':
      return ['--encode', 'av1', '--crf', String(SVT_AV1_CRF[choice.quality]), '--preset', '8', '--container', 'mp4'];
    case 'prores':
      return ['--encode', 'prores-hq', '--container', 'mov'];
    default:
      return undefined;
  }
}

/** FFmpeg output options of the sound. */
export function audioEncodeArgs(choice: EncodeChoice): readonly string[] {
  if (!choice.hasAudio) return ['-an'];
  const stereo = ['-ar', '48000', '-ac', '2'];
  switch (choice.format) {
    case 'wav':
    case 'mov':
      return ['-c:a', 'pcm_s24le', ...stereo];
    case 'mp3':
      return ['-c:a', 'libmp3lame', '-b:a', '320k', ...stereo];
    default:
      return ['-c:a', 'aac', '-b:a', '256k', ...stereo];
  }
}

/** Container options: the muxer and, for MP4, the index at the front so players start at once. */
export function containerArgs(format: ExportFormat): readonly string[] {
  switch (format) {
    case 'mp4':
      return ['-f', 'mp4', '-movflags', '+faststart'];
    case 'mov':
      return ['-f', 'mov'];
    default:
      return ['-f', format];
  }
}

/** Picture size of a GIF export: 540 wide (or narrower canvases as they are), even height. */
export function gifSize(canvas: { readonly width: number; readonly height: number }): { width: number; height: number } {
  const width = Math.min(GIF_WIDTH, canvas.width);
  return { width: Math.max(2, Math.round(width / 2) * 2), height: Math.max(2, Math.round((canvas.height * width) / canvas.width / 2) * 2) };
}
