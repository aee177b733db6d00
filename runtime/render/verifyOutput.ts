// The output checks of a finished export: the file read back with ffprobe and compared with what
// was asked (container and codec, picture size, frame rate, length, sound).
import { runTool } from './childProcess.ts';
import type { EncodeChoice } from './exportFormats.ts';

export interface VerificationCheck {
  readonly id: string;
  readonly ok: boolean;
  readonly label: string;
  readonly detail?: string;
}

export interface Verification {
  readonly level: 'ok' | 'warn' | 'error';
  readonly checks: readonly VerificationCheck[];
}

/** What the file should be. */
export interface ExpectedOutput {
  readonly choice: EncodeChoice;
  readonly width?: number;
  readonly height?: number;
  /** Picture rate of the file (12 for GIF). */
  readonly fps?: number;
  readonly durationSeconds: number;
  /** The tolerance of the length: one frame of the project. */
  readonly frameSeconds: number;
}

interface ProbeStream {
  readonly codec_type?: string;
  readonly codec_name?: string;
  readonly width?: number;
  readonly height?: number;
  readonly r_frame_rate?: string;
  readonly avg_frame_rate?: string;
  readonly sample_rate?: string;
  readonly channels?: number;
  readonly duration?: string;
}

export interface ProbeResult {
  readonly format?: { readonly format_name?: string; readonly duration?: string };
  readonly streams?: readonly ProbeStream[];
}

const CONTAINER_NAMES: Readonly<Record<string, string>> = { mp4: 'mp4', mov: 'mov', gif: 'gif', wav: 'wav', mp3: 'mp3' };
const CODEC_NAMES: Readonly<Record<string, string>> = { h264: 'h264', hevc: 'hevc', av1: 'av1', prores: 'prores', gif: 'gif' };
const AUDIO_CODECS: Readonly<Record<string, string>> = { mp4: 'aac', mov: 'pcm_s24le', wav: 'pcm_s24le', mp3: 'mp3' };

function rate(text: string | undefined): number {
  if (!text) return Number.NaN;
  const [num, den] = text.split('/').map(Number);
  return den ? num / den : num;
}

function seconds(value: number): string {
  return `${value.toFixed(2)} 秒`;
}

function fpsText(value: number): string {
  return `${Number.isInteger(value) ? value : value.toFixed(3)} fps`;
}

/** The checks of a probed file against what was asked. */
export function verificationOf(probe: ProbeResult, expected: ExpectedOutput): Verification {
  const { choice } = expected;
  const streams = probe.streams ?? [];
  const video = streams.find((stream) => stream.codec_type === 'video');
  const audio = streams.find((stream) => stream.codec_type === 'audio');
  const checks: VerificationCheck[] = [];
  let broken = false;

  const containerName = probe.format?.format_name ?? '';
  const containerOk = containerName.split(',').includes(CONTAINER_NAMES[choice.format]);
  const wantCodec = choice.video ? CODEC_NAMES[choice.video] : AUDIO_CODECS[choice.format];
  const gotCodec = choice.video ? video?.codec_name : audio?.codec_name;
  const codecOk = gotCodec === wantCodec;
  if (!containerOk || !codecOk) broken = true;
  checks.push({
    id: 'container',
    ok: containerOk && codecOk,
    label: '檔案格式與編碼',
    detail: `${containerName || '無法辨識'} · ${gotCodec ?? '沒有編碼資料'}${codecOk ? '' : `（預期 ${wantCodec}）`}`,
  });

  if (choice.video) {
    const sizeOk = video?.width === expected.width && video?.height === expected.height;
    checks.push({
      id: 'size',
      ok: sizeOk,
      label: '畫面尺寸',
      detail: `${video?.width ?? '?'} × ${video?.height ?? '?'}${sizeOk ? '' : `（預期 ${expected.width} × ${expected.height}）`}`,
    });
    const got = rate(video?.avg_frame_rate && video.avg_frame_rate !== '0/0' ? video.avg_frame_rate : video?.r_frame_rate);
    const rateOk = expected.fps !== undefined && Math.abs(got - expected.fps) < 0.01;
    checks.push({
      id: 'frameRate',
      ok: rateOk,
      label: '影格率',
      detail: `${Number.isFinite(got) ? fpsText(got) : '?'}${rateOk || expected.fps === undefined ? '' : `（預期 ${fpsText(expected.fps)}）`}`,
    });
  }

  const length = Number(probe.format?.duration ?? video?.duration ?? audio?.duration);
  const lengthOk = Number.isFinite(length) && Math.abs(length - expected.durationSeconds) <= expected.frameSeconds + 1e-6;
  checks.push({
    id: 'duration',
    ok: lengthOk,
    label: '長度',
    detail: `${Number.isFinite(length) ? seconds(length) : '?'}${lengthOk ? '' : `（預期 ${seconds(expected.durationSeconds)}）`}`,
  });

  if (choice.hasAudio) {
    const audioOk = audio !== undefined && Number(audio.sample_rate) === 48000 && audio.channels === 2;
    checks.push({
      id: 'audio',
      ok: audioOk,
      label: '聲音',
      detail: audio ? `${audio.codec_name ?? '?'} · ${audio.sample_rate ?? '?'} Hz · ${audio.channels ?? '?'} 聲道` : '沒有聲音軌',
    });
    if (!audio && !choice.video) broken = true;
  } else {
    checks.push({ id: 'audio', ok: audio === undefined, label: '聲音', detail: audio ? '有聲音軌（這個格式不該有）' : '無聲音（依格式）' });
  }

  const level = broken ? 'error' : checks.every((check) => check.ok) ? 'ok' : 'warn';
  return { level, checks };
}

/** Probes the file and checks it; a file ffprobe cannot read gives level "error". */
export async function verifyOutput(path: string, expected: ExpectedOutput, ffprobe: string, signal: AbortSignal): Promise<Verification> {
  let probe: ProbeResult;
  try {
    const { stdout } = await runTool(ffprobe, ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', path], { signal });
    probe = JSON.parse(stdout) as ProbeResult;
  } catch (error) {
    if (error instanceof Error && error.name === 'AbortError') throw error;
    return { level: 'error', checks: [{ id: 'readable', ok: false, label: '檔案可讀取', detail: error instanceof Error ? error.message : String(error) }] };
  }
  return verificationOf(probe, expected);
}
