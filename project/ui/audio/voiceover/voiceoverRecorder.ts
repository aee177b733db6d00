// Narration recorded straight onto an audio track. The record button checks the track and opens the
// microphone dialog; starting records from the playhead while the timeline plays; the record button
// again stops, hands the recording to the core (a 48 kHz mono 24-bit WAV comes back as an asset) and
// places it at the start frame as one undo step, or keeps it in the media bin when the range is taken.
import type { ProjectDocument } from '../../model/document.ts';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../../../editing/ui/timeline/ops/types.ts';
import { clipEndFrame } from '../../model/clipTiming.ts';

export const VOICEOVER_DEVICE_STORAGE_KEY = 'korvel.voiceover.input-device';
export const VOICEOVER_MIME_TYPES = ['audio/webm;codecs=opus', 'audio/mp4;codecs=mp4a.40.2', 'audio/mp4', 'audio/webm', 'audio/ogg;codecs=opus'] as const;
const SLICE_MS = 250;
const BITS_PER_SECOND = 192000;

export interface VoiceoverDevice {
  readonly deviceId: string;
  readonly label: string;
}

interface RecorderLike {
  readonly mimeType?: string;
  readonly state?: string;
  ondataavailable: ((event: { readonly data: Blob }) => void) | null;
  onstop: (() => void) | null;
  onerror: ((event: unknown) => void) | null;
  start(timeslice?: number): void;
  stop(): void;
}

export interface RecorderConstructor {
  new (stream: MediaStream, options?: { mimeType?: string; audioBitsPerSecond?: number }): RecorderLike;
  isTypeSupported?(type: string): boolean;
}

export interface MediaCapture {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  enumerateDevices(): Promise<readonly { readonly kind: string; readonly deviceId: string; readonly label: string }[]>;
}

export interface VoiceoverSaveReply {
  readonly asset?: Asset & { readonly durationFrames?: number };
  readonly projectRootPath?: string;
  readonly mediaFolderPath?: string;
}

export interface VoiceoverRecorderServices {
  document(): ProjectDocument;
  playheadFrame(): number;
  /** Commits clips and assets as one undo step; false when it refused. */
  commit(clips: readonly Clip[], selectedClipId: string, selectedClipIds: readonly string[], assets: readonly Asset[]): boolean;
  /** Replaces the document without an undo step. */
  replaceDocument(document: ProjectDocument): void;
  setPlayhead(frame: number): void;
  report(tone: 'info' | 'success' | 'error', message: string): void;
  play(): void;
  pause(): void;
  /** Shows the recording in the media bin; optional. */
  selectAsset?(assetId: string): void;
  /** Puts the monitor on the timeline and drops any armed source placement, as recording starts; optional. */
  showTimeline?(): void;
  capture(): MediaCapture | undefined;
  recorder(): RecorderConstructor | undefined;
  storage(): Pick<Storage, 'getItem' | 'setItem'> | undefined;
  save(args: { project: ProjectDocument; recordingData: Uint8Array; mimeType: string; inputDeviceId: string; inputDeviceLabel: string }): Promise<VoiceoverSaveReply>;
  now(): number;
  changed(): void;
}

interface Recording {
  readonly trackId: string;
  readonly startFrame: number;
  readonly recorder: RecorderLike;
  readonly stream: MediaStream;
  readonly chunks: Blob[];
  readonly mimeType: string;
  readonly inputDeviceId: string;
  readonly inputDeviceLabel: string;
  stopping: boolean;
}

export interface VoiceoverRecorder {
  /** The record button of a track header. */
  press(trackId: string): void;
  /** Starts recording on the dialog's track; rejects with the reason the dialog shows. */
  start(device: VoiceoverDevice): Promise<void>;
  stop(): Promise<void>;
  closeDialog(): void;
  readonly dialogTrackId: () => string | null;
  readonly recordingTrackId: () => string | null;
  /** The device the dialog starts from: the document's, else the remembered one. */
  rememberedDevice(): VoiceoverDevice | null;
}

export const trackLabel = (trackId: string): string => trackId.toUpperCase();

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : fallback;
}

/** The first container the recorder supports, or nothing for its own default. */
export function chooseVoiceoverMimeType(recorder: RecorderConstructor): string | undefined {
  return VOICEOVER_MIME_TYPES.find((type) => recorder.isTypeSupported?.(type) === true);
}

/** The clips of a track that overlap frames [start, end). */
function clipsInRange(document: ProjectDocument, trackId: string, start: number, end: number): readonly Clip[] {
  return (document.clips as readonly Clip[]).filter((clip) => clip.trackId === trackId && clip.timelineStartFrame < end && clipEndFrame(clip) > start);
}

function recordableTrack(document: ProjectDocument, trackId: string) {
  return document.tracks.find((track) => track.id === trackId);
}

export function createVoiceoverRecorder(services: VoiceoverRecorderServices): VoiceoverRecorder {
  let dialogTrack: string | null = null;
  let recording: Recording | null = null;

  function press(trackId: string): void {
    if (recording) {
      if (recording.trackId === trackId) void stop();
      else services.report('error', `正在錄製 ${trackLabel(recording.trackId)}，請先停止目前的旁白錄音。`);
      return;
    }
    const document = services.document();
    const track = recordableTrack(document, trackId);
    const name = trackLabel(trackId);
    if (!track || track.type !== 'audio') return services.report('error', '旁白只能錄到你指定的聲音軌。');
    if (track.locked === true) return services.report('error', `${name} 已鎖定，請先解除鎖定再錄音。`);
    if (!services.capture() || !services.recorder()) return services.report('error', '目前環境不支援麥克風錄音，請使用桌面版 app。');
    const frame = services.playheadFrame();
    if (clipsInRange(document, trackId, frame, frame + 1).length > 0) {
      return services.report('error', `${name} 在播放頭位置已有聲音。請移動播放頭，或由你自己新增並選擇另一條 audio 軌。`);
    }
    dialogTrack = trackId;
    services.changed();
  }

  function closeDialog(): void {
    dialogTrack = null;
    services.changed();
  }

  function rememberedDevice(): VoiceoverDevice | null {
    const settings = (services.document().softwareSettings as { voiceover?: { inputDeviceId?: unknown; inputDeviceLabel?: unknown } } | undefined)?.voiceover;
    if (typeof settings?.inputDeviceId === 'string' && settings.inputDeviceId) {
      return { deviceId: settings.inputDeviceId, label: typeof settings.inputDeviceLabel === 'string' ? settings.inputDeviceLabel : '' };
    }
    try {
      const stored = JSON.parse(services.storage()?.getItem(VOICEOVER_DEVICE_STORAGE_KEY) ?? 'null') as { deviceId?: unknown; label?: unknown } | null;
      if (stored && typeof stored.deviceId === 'string') return { deviceId: stored.deviceId, label: typeof stored.label === 'string' ? stored.label : '' };
    } catch {
      // An unreadable remembered device is no device.
    }
    return null;
  }

  function remember(device: VoiceoverDevice): void {
    try {
      services.storage()?.setItem(VOICEOVER_DEVICE_STORAGE_KEY, JSON.stringify({ deviceId: device.deviceId, label: device.label }));
    } catch {
      // Storage is a convenience; recording goes on without it.
    }
    const document = services.document();
    const voiceover = { inputDeviceId: device.deviceId, inputDeviceLabel: device.label, sampleRate: 48000, channels: 1 };
    services.replaceDocument({ ...document, softwareSettings: { ...document.softwareSettings, voiceover } });
  }

  async function start(device: VoiceoverDevice): Promise<void> {
    const trackId = dialogTrack;
    if (!trackId || recording) return;
    const document = services.document();
    const track = recordableTrack(document, trackId);
    const name = trackLabel(trackId);
    if (!track || track.type !== 'audio' || track.locked === true) {
      closeDialog();
      services.report('error', '指定的旁白聲音軌不存在或已鎖定。');
      return;
    }
    const startFrame = services.playheadFrame();
    if (clipsInRange(document, trackId, startFrame, startFrame + 1).length > 0) {
      closeDialog();
      services.report('error', `${name} 在播放頭位置已有聲音，旁白錄音沒有開始。`);
      return;
    }
    const capture = services.capture();
    const Recorder = services.recorder();
    let stream: MediaStream | null = null;
    try {
      if (!capture || !Recorder) throw new Error('目前環境不支援麥克風錄音，請使用桌面版 app。');
      stream = await capture.getUserMedia({
        audio: {
          ...(device.deviceId ? { deviceId: { exact: device.deviceId } } : {}),
          sampleRate: { ideal: 48000 },
          channelCount: { ideal: 1 },
          echoCancellation: false,
          noiseSuppression: false,
          autoGainControl: false,
        },
      });
      const chosen = chooseVoiceoverMimeType(Recorder);
      let recorder: RecorderLike;
      try {
        recorder = new Recorder(stream, { ...(chosen ? { mimeType: chosen } : {}), audioBitsPerSecond: BITS_PER_SECOND });
      } catch {
        recorder = new Recorder(stream);
      }
      const current: Recording = {
        trackId,
        startFrame,
        recorder,
        stream,
        chunks: [],
        mimeType: recorder.mimeType || chosen || 'audio/webm',
        inputDeviceId: device.deviceId,
        inputDeviceLabel: device.label,
        stopping: false,
      };
      recorder.ondataavailable = (event) => {
        if (event.data && event.data.size > 0) current.chunks.push(event.data);
      };
      recorder.onerror = () => {
        if (recording !== current || current.stopping) return;
        services.report('error', '麥克風錄音發生錯誤，正在停止並保留可用內容。');
        void stop();
      };
      remember(device);
      recorder.start(SLICE_MS);
      recording = current;
      dialogTrack = null;
      services.changed();
      services.showTimeline?.();
      services.play();
      services.report('info', `正在錄製旁白到 ${name}。再按一次紅色錄音鍵即可停止。`);
    } catch (error) {
      stopStream(stream);
      const message = messageOf(error, '無法開始旁白錄音。');
      services.report('error', message);
      throw new Error(message, { cause: error });
    }
  }

  function stopRecorder(recorder: RecorderLike): Promise<void> {
    return new Promise((resolve, reject) => {
      if (recorder.state === 'inactive') return resolve();
      recorder.onstop = () => resolve();
      try {
        recorder.stop();
      } catch {
        reject(new Error('錄音器停止時發生錯誤。'));
      }
    });
  }

  async function stop(): Promise<void> {
    const current = recording;
    if (!current || current.stopping) return;
    current.stopping = true;
    const name = trackLabel(current.trackId);
    services.pause();
    services.report('info', `正在停止 ${name} 旁白錄音並轉成 48 kHz Mono WAV…`);
    try {
      await stopRecorder(current.recorder);
      const blob = new Blob(current.chunks, { type: current.mimeType });
      if (blob.size === 0) throw new Error('沒有錄到聲音資料。請確認麥克風輸入後再試一次。');
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const reply = await services.save({
        project: services.document(),
        recordingData: bytes,
        mimeType: current.mimeType,
        inputDeviceId: current.inputDeviceId,
        inputDeviceLabel: current.inputDeviceLabel,
      });
      const asset = reply.asset;
      if (!asset || typeof asset.id !== 'string') throw new Error('旁白錄音儲存失敗。');
      place(current, asset, reply);
    } catch (error) {
      services.report('error', messageOf(error, '旁白錄音儲存失敗。'));
    } finally {
      stopStream(current.stream);
      if (recording === current) recording = null;
      services.changed();
    }
  }

  function place(current: Recording, asset: Asset & { readonly durationFrames?: number }, reply: VoiceoverSaveReply): void {
    const name = trackLabel(current.trackId);
    const length = Math.max(1, Math.round(Number(asset.durationFrames) || 0));
    const start = current.startFrame;
    const document = services.document();
    const track = recordableTrack(document, current.trackId);
    const usable = track !== undefined && track.type === 'audio' && track.locked !== true;
    const blocked = usable && clipsInRange(document, current.trackId, start, start + length).length > 0;
    const assets = [...(document.assets as readonly Asset[]).filter((entry) => entry.id !== asset.id), asset];
    const clips = document.clips as readonly Clip[];
    let placed = false;
    if (usable && !blocked) {
      const clip = {
        id: `clip_voiceover_${services.now()}`,
        assetId: asset.id,
        trackId: current.trackId,
        timelineStartFrame: start,
        sourceInFrame: 0,
        sourceOutFrame: length,
        label: `旁白 ${name}`,
        audio: { volume: 1, pan: 0 },
        source: 'user',
      } as unknown as Clip;
      placed = services.commit([...clips, clip], clip.id, [clip.id], assets);
    } else {
      services.commit(clips, '', [], assets);
    }
    const latest = services.document();
    services.replaceDocument({
      ...latest,
      ...(reply.projectRootPath ? { projectRootPath: reply.projectRootPath } : {}),
      ...(reply.mediaFolderPath ? { mediaFolderPath: reply.mediaFolderPath } : {}),
    } as ProjectDocument);
    services.selectAsset?.(asset.id);
    if (placed) {
      services.setPlayhead(start + length);
      services.report('success', `旁白已錄到 ${name}：48 kHz、Mono、24-bit WAV。`);
    } else if (blocked) {
      services.report('error', `${name} 的錄音範圍碰到既有聲音，因此沒有覆蓋或改到別軌。錄音已保留在素材庫，請由你決定放置位置。`);
    } else {
      services.report('error', `${name} 已不存在或被鎖定。錄音已保留在素材庫，沒有自動改到其他軌。`);
    }
  }

  return {
    press,
    start,
    stop,
    closeDialog,
    dialogTrackId: () => dialogTrack,
    recordingTrackId: () => recording?.trackId ?? null,
    rememberedDevice,
  };
}

function stopStream(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}
