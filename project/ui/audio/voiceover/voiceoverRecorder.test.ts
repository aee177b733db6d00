import { describe, expect, it, vi } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../model/document.ts';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../../../editing/ui/timeline/ops/types.ts';
import {
  VOICEOVER_DEVICE_STORAGE_KEY,
  createVoiceoverRecorder,
  type VoiceoverDevice,
  type VoiceoverRecorderServices,
  type VoiceoverSaveReply,
} from './voiceoverRecorder.ts';
import { chooseInput } from './VoiceoverRecorderHost.tsx';

class FakeRecorder {
  static instances: FakeRecorder[] = [];
  static supported = new Set(['audio/webm;codecs=opus']);
  static isTypeSupported(type: string): boolean {
    return FakeRecorder.supported.has(type);
  }
  state = 'inactive';
  ondataavailable: ((event: { readonly data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  timeslice?: number;
  constructor(
    readonly stream: MediaStream,
    readonly options?: { mimeType?: string },
  ) {
    FakeRecorder.instances.push(this);
  }
  get mimeType(): string {
    return this.options?.mimeType ?? '';
  }
  start(timeslice?: number): void {
    this.state = 'recording';
    this.timeslice = timeslice;
  }
  emit(bytes: number[]): void {
    this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)]) });
  }
  stop(): void {
    this.state = 'inactive';
    queueMicrotask(() => this.onstop?.());
  }
}

function harness(options: { save?: VoiceoverSaveReply | Error; capture?: boolean } = {}) {
  FakeRecorder.instances = [];
  let document: ProjectDocument = createNewProject(new Date(0));
  let playhead = 30;
  const messages: [string, string][] = [];
  const undoSteps: ProjectDocument[] = [];
  const stopTrack = vi.fn();
  const stored = new Map<string, string>();
  const saved: Parameters<VoiceoverRecorderServices['save']>[0][] = [];
  const events: string[] = [];
  const services: VoiceoverRecorderServices = {
    document: () => document,
    playheadFrame: () => playhead,
    commit(clips, _selected, _ids, assets) {
      undoSteps.push(document);
      document = { ...document, clips: clips as ProjectDocument['clips'], assets: assets as ProjectDocument['assets'] };
      return true;
    },
    replaceDocument: (next) => void (document = next),
    setPlayhead: (frame) => void (playhead = frame),
    report: (tone, message) => void messages.push([tone, message]),
    play: vi.fn(() => events.push('play')),
    pause: vi.fn(),
    showTimeline: () => void events.push('showTimeline'),
    selectAsset: (assetId) => void events.push(`select ${assetId}`),
    capture: () =>
      options.capture === false
        ? undefined
        : {
            getUserMedia: vi.fn(async () => ({ getTracks: () => [{ stop: stopTrack }] }) as unknown as MediaStream),
            enumerateDevices: async () => [],
          },
    recorder: () => FakeRecorder as never,
    storage: () => ({ getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => void stored.set(key, value) }),
    async save(args) {
      saved.push(args);
      if (options.save instanceof Error) throw options.save;
      return (
        options.save ?? {
          asset: { id: 'asset_vo', type: 'audio', name: 'vo.wav', durationFrames: 60 } as unknown as Asset,
          projectRootPath: '/p',
          mediaFolderPath: '/p/media',
        }
      );
    },
    now: () => 1234,
    changed: () => undefined,
  };
  const recorder = createVoiceoverRecorder(services);
  return {
    recorder,
    messages,
    undoSteps,
    stopTrack,
    stored,
    saved,
    events,
    doc: () => document,
    setDoc: (next: ProjectDocument) => void (document = next),
    playhead: () => playhead,
    last: () => messages.at(-1),
  };
}

const clipOn = (trackId: string, start: number, length: number): Clip =>
  ({ id: `c_${trackId}_${start}`, assetId: 'x', trackId, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: length }) as unknown as Clip;

async function recordOnA1(h: ReturnType<typeof harness>, bytes: number[] = [1, 2, 3]) {
  h.recorder.press('a1');
  await h.recorder.start({ deviceId: 'mic-1', label: 'USB Mic' });
  const fake = FakeRecorder.instances.at(-1)!;
  if (bytes.length > 0) fake.emit(bytes);
  fake.emit([]);
  return fake;
}

describe('voice-over recorder', () => {
  it('records from the playhead and places the clip as one undo step, then clears the state', async () => {
    const h = harness();
    const fake = await recordOnA1(h);
    expect(fake.options).toEqual({ mimeType: 'audio/webm;codecs=opus', audioBitsPerSecond: 192000 });
    expect(fake.timeslice).toBe(250);
    expect(h.recorder.recordingTrackId()).toBe('a1');
    expect(h.recorder.dialogTrackId()).toBeNull();
    expect(h.last()).toEqual(['info', '正在錄製旁白到 A1。再按一次紅色錄音鍵即可停止。']);
    // The monitor is put on the timeline before the timeline plays.
    expect(h.events).toEqual(['showTimeline', 'play']);
    h.recorder.press('a1');
    await vi.waitFor(() => expect(h.recorder.recordingTrackId()).toBeNull());
    expect(h.events.at(-1)).toBe('select asset_vo');
    expect(Array.from(h.saved[0]!.recordingData)).toEqual([1, 2, 3]);
    expect(h.saved[0]).toMatchObject({ mimeType: 'audio/webm;codecs=opus', inputDeviceId: 'mic-1', inputDeviceLabel: 'USB Mic' });
    expect(h.undoSteps).toHaveLength(1);
    const clip = h.doc().clips.at(-1) as unknown as Record<string, unknown>;
    expect(clip).toMatchObject({
      id: 'clip_voiceover_1234',
      assetId: 'asset_vo',
      trackId: 'a1',
      timelineStartFrame: 30,
      sourceInFrame: 0,
      sourceOutFrame: 60,
      label: '旁白 A1',
      audio: { volume: 1, pan: 0 },
      source: 'user',
    });
    expect(h.doc()).toMatchObject({ projectRootPath: '/p', mediaFolderPath: '/p/media' });
    expect(h.doc().softwareSettings.voiceover).toMatchObject({ inputDeviceId: 'mic-1', inputDeviceLabel: 'USB Mic' });
    expect(JSON.parse(h.stored.get(VOICEOVER_DEVICE_STORAGE_KEY)!)).toEqual({ deviceId: 'mic-1', label: 'USB Mic' });
    expect(h.playhead()).toBe(90);
    expect(h.stopTrack).toHaveBeenCalled();
    expect(h.last()).toEqual(['success', '旁白已錄到 A1：48 kHz、Mono、24-bit WAV。']);
  });

  it('refuses tracks it cannot record on before opening the dialog', () => {
    const cases: [string, (doc: ProjectDocument) => ProjectDocument, string, boolean?][] = [
      ['a video track', (doc) => doc, '旁白只能錄到你指定的聲音軌。'],
      ['a locked track', (doc) => ({ ...doc, tracks: doc.tracks.map((t) => (t.id === 'a1' ? { ...t, locked: true } : t)) }), 'A1 已鎖定，請先解除鎖定再錄音。'],
      ['a clip at the playhead', (doc) => ({ ...doc, clips: [clipOn('a1', 20, 20)] }), 'A1 在播放頭位置已有聲音。請移動播放頭，或由你自己新增並選擇另一條 audio 軌。'],
      ['no microphone', (doc) => doc, '目前環境不支援麥克風錄音，請使用桌面版 app。', false],
    ];
    for (const [name, change, message, capture] of cases) {
      const h = harness({ capture });
      h.setDoc(change(h.doc()));
      h.recorder.press(name === 'a video track' ? 'v1' : 'a1');
      expect(h.recorder.dialogTrackId(), name).toBeNull();
      expect(h.last(), name).toEqual(['error', message]);
    }
  });

  it('refuses a second track while one records and keeps recording', async () => {
    const h = harness();
    await recordOnA1(h);
    h.recorder.press('a2');
    expect(h.last()).toEqual(['error', '正在錄製 A1，請先停止目前的旁白錄音。']);
    expect(h.recorder.recordingTrackId()).toBe('a1');
  });

  it('keeps a recording that runs into a clip placed meanwhile in the media bin only', async () => {
    const h = harness();
    await recordOnA1(h);
    h.setDoc({ ...h.doc(), clips: [clipOn('a1', 70, 10)] });
    await h.recorder.stop();
    expect(h.doc().clips).toHaveLength(1);
    expect(h.doc().assets.map((asset) => asset.id)).toEqual(['asset_vo']);
    expect(h.undoSteps).toHaveLength(1);
    expect(h.last()![1]).toBe('A1 的錄音範圍碰到既有聲音，因此沒有覆蓋或改到別軌。錄音已保留在素材庫，請由你決定放置位置。');
  });

  it('an empty recording saves nothing and says so', async () => {
    const h = harness();
    await recordOnA1(h, []);
    await h.recorder.stop();
    expect(h.saved).toHaveLength(0);
    expect(h.doc().assets).toHaveLength(0);
    expect(h.last()).toEqual(['error', '沒有錄到聲音資料。請確認麥克風輸入後再試一次。']);
    expect(h.recorder.recordingTrackId()).toBeNull();
    expect(h.stopTrack).toHaveBeenCalled();
  });

  it('a failed save reports its reason and frees the microphone', async () => {
    const h = harness({ save: new Error('需要桌面版') });
    await recordOnA1(h);
    await h.recorder.stop();
    expect(h.last()).toEqual(['error', '需要桌面版']);
    expect(h.doc().clips).toHaveLength(0);
    expect(h.stopTrack).toHaveBeenCalled();
  });

  it('remembers the device: the document first, else storage, ignoring a stored value without an id', () => {
    const h = harness();
    h.stored.set(VOICEOVER_DEVICE_STORAGE_KEY, JSON.stringify({ label: 'no id' }));
    expect(h.recorder.rememberedDevice()).toBeNull();
    h.stored.set(VOICEOVER_DEVICE_STORAGE_KEY, JSON.stringify({ deviceId: 's', label: 'Stored' }));
    expect(h.recorder.rememberedDevice()).toEqual({ deviceId: 's', label: 'Stored' });
    h.setDoc({ ...h.doc(), softwareSettings: { ...h.doc().softwareSettings, voiceover: { inputDeviceId: 'd', inputDeviceLabel: 'Doc' } } });
    expect(h.recorder.rememberedDevice()).toEqual({ deviceId: 'd', label: 'Doc' });
  });
});

describe('microphone choice', () => {
  it('keeps the current input, else finds the remembered label under a new id, else takes the first', () => {
    const inputs = [
      { deviceId: 'built-in', label: 'Built-in' },
      { deviceId: 'usb-new-id', label: 'USB Mic' },
    ];
    const cases: [VoiceoverDevice | null, string][] = [
      [{ deviceId: 'usb-new-id', label: 'other' }, 'usb-new-id'],
      [{ deviceId: 'usb-old-id', label: 'USB Mic' }, 'usb-new-id'],
      [{ deviceId: 'gone', label: 'Gone' }, 'built-in'],
      [null, 'built-in'],
    ];
    for (const [current, expected] of cases) expect(chooseInput(inputs, current)).toBe(expected);
    expect(chooseInput([], null)).toBe('');
  });
});
