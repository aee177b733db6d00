import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../model/document';
import {
  defaultFileName,
  displayedSize,
  estimateExportBytes,
  exportDurationFrames,
  exportSummary,
  formatBytes,
  formatText,
  isExportable,
  scopeSummary,
  selectedClips,
  selectionRange,
  shownDestination,
  timelineRange,
  type ExportScope,
} from './exportModel';
import { jobList, readJob, remainingTimeText, showsChecks, verificationSummary } from './jobs';
import { purposePreset } from './presets';
import { LOUDNORM_KEY, PURPOSE_KEY, readDirectory, readLoudnorm, readPurpose, writeDirectory, writeLoudnorm } from './storage';

function project(extra: Record<string, unknown> = {}): ProjectDocument {
  return normalizeProjectDocument({
    id: 'project_1',
    name: 'Trip',
    fps: 30,
    styleGuide: { aspectRatio: '16:9' },
    tracks: [
      { id: 'v1', type: 'video' },
      { id: 'v2', type: 'video' },
      { id: 'a1', type: 'audio' },
      { id: 'a2', type: 'audio', muted: true },
    ],
    assets: [
      { id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', durationFrames: 900, fps: 30 },
      { id: 'asset_a', type: 'audio', name: 'a', path: '/m/a.wav', durationFrames: 900, fps: 30 },
    ],
    clips: [
      { id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 10, sourceInFrame: 0, sourceOutFrame: 30 },
      { id: 'clip_b', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 30 },
      { id: 'clip_t', assetId: 'asset_v', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, text: '標題' },
      {
        id: 'clip_m',
        assetId: 'asset_v',
        trackId: 'v2',
        timelineStartFrame: 200,
        sourceInFrame: 0,
        sourceOutFrame: 30,
        trackMatte: { sourceClipId: 'clip_b', enabled: true },
      },
      { id: 'clip_s', assetId: 'asset_a', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300 },
      { id: 'clip_muted', assetId: 'asset_a', trackId: 'a2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300 },
    ],
    ...extra,
  });
}

describe('ranges and exportability', () => {
  it('joins two selected clips into one span, 10..130', () => {
    const doc = project();
    const span = selectionRange(selectedClips(doc, 'clip_a', ['clip_a', 'clip_b']));
    expect(span).toEqual({ inFrame: 10, outFrame: 130 });
    // Without a multiple selection the single selected clip counts.
    expect(selectionRange(selectedClips(doc, 'clip_b', []))).toEqual({ inFrame: 100, outFrame: 130 });
    expect(selectionRange(selectedClips(doc, '', []))).toBeUndefined();
  });

  it.each([
    [null, 40, undefined],
    [40, 40, undefined],
    [90, 30, { inFrame: 30, outFrame: 90 }],
    [0, 15, { inFrame: 0, outFrame: 15 }],
  ])('In %s Out %s gives %j', (inFrame, outFrame, want) => {
    expect(timelineRange(inFrame, outFrame)).toEqual(want);
  });

  it('counts a project without clips as 1 frame that cannot be exported whole', () => {
    const empty = project({ clips: [] });
    const scope: ExportScope = { target: 'full_timeline', selection: undefined, timeline: undefined };
    expect(isExportable(empty, scope)).toBe(false);
    expect(exportDurationFrames(empty, scope)).toBe(1);
    expect(isExportable(empty, { ...scope, target: 'timeline_range', timeline: { inFrame: 0, outFrame: 30 } })).toBe(true);
    expect(isExportable(project(), { ...scope, target: 'selected_clip' })).toBe(false);
    expect(exportDurationFrames(project(), scope)).toBe(300);
  });

  it('names the file after the project and the target', () => {
    expect(defaultFileName('  Trip ', 'selected_clip')).toBe('Trip_選取片段');
    expect(defaultFileName('', 'timeline_range')).toBe('未命名專案_In-Out');
    expect(defaultFileName('Trip', 'full_timeline')).toBe('Trip_完整時間軸');
  });

  it('shows the chosen folder, else the service folder with clips or renders', () => {
    const status = { ready: true, gpuAvailable: false, gpuEncoder: '', outputRoot: '/srv/out//' };
    expect(shownDestination('/home/me/out', status, 'full_timeline')).toBe('/home/me/out');
    expect(shownDestination('', status, 'selected_clip')).toBe('/srv/out/clips');
    expect(shownDestination('', status, 'timeline_range')).toBe('/srv/out/renders');
    expect(shownDestination('', undefined, 'full_timeline')).toBe('');
  });
});

describe('sizes, estimate and summary', () => {
  it('shows a 16:9 GIF as 540 × 304 at 12 fps, without a frame rate or size for sound', () => {
    expect(displayedSize(project(), purposePreset('gif'))).toEqual({ width: 540, height: 304 });
    expect(displayedSize(project({ styleGuide: { aspectRatio: '9:16' } }), purposePreset('gif'))).toEqual({ width: 540, height: 960 });
    // The size shown is the canvas the service renders, also for a canvas chosen by size.
    expect(displayedSize(project({ styleGuide: { aspectRatio: '4:5' } }), purposePreset('social'))).toEqual({ width: 1080, height: 1350 });
    expect(displayedSize(project(), purposePreset('social'))).toEqual({ width: 3840, height: 2160 });
    const fullHd = project({ styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } } });
    expect(displayedSize(fullHd, purposePreset('social'))).toEqual({ width: 1920, height: 1080 });
    expect(displayedSize(fullHd, purposePreset('gif'))).toEqual({ width: 540, height: 304 });
    const gif = exportSummary({ project: project(), purpose: purposePreset('gif'), quality: 'high', durationFrames: 300 });
    expect(gif.map((line) => line.label)).toEqual(['格式', '尺寸', '影格率', '長度', '估計容量']);
    expect(gif[1].value).toBe('540 × 304');
    expect(gif[2].value).toBe('12 fps');
    expect(gif[3].value).toBe('0:10');
    const wav = exportSummary({ project: project(), purpose: purposePreset('audio_wav'), quality: 'high', durationFrames: 3690 });
    expect(wav.map((line) => line.label)).toEqual(['格式', '長度', '估計容量']);
    expect(wav[1].value).toBe('2:03');
  });

  it.each([
    // 10 s at 30 fps, 3840 × 2160: the bit rate reaches each quality's maximum.
    ['social high', 'social', 'high', 3840, 2160, Math.round(((45_000_000 + 160_000) * 10) / 8)],
    ['hevc standard', 'hevc', 'standard', 3840, 2160, Math.round(((28_000_000 * 0.65 + 160_000) * 10) / 8)],
    ['av1 fast', 'av1', 'fast', 3840, 2160, Math.round(((18_000_000 * 0.5 + 160_000) * 10) / 8)],
    // A small picture stays at the minimum rate.
    ['social extreme small', 'social', 'extreme', 320, 180, Math.round(((18_000_000 + 160_000) * 10) / 8)],
    ['unknown quality reads as high', 'social', 'whatever', 1080, 1080, Math.round(((Math.min(45e6, Math.max(12e6, 1080 * 1080 * 30 * 0.26)) + 160_000) * 10) / 8)],
    ['prores', 'apple', 'high', 3840, 2160, Math.round((((3840 * 2160 * 30 * 707_000_000) / (3840 * 2160 * 29.97) + 2_304_000) * 10) / 8)],
    ['wav', 'audio_wav', 'high', 3840, 2160, 2_880_000],
    ['mp3', 'audio_mp3', 'high', 3840, 2160, 400_000],
    ['gif', 'gif', 'high', 540, 304, Math.round(540 * 304 * 12 * 10 * 0.35)],
  ])('estimate: %s', (_name, purpose, quality, width, height, want) => {
    expect(estimateExportBytes({ purpose: purposePreset(purpose), quality, size: { width, height }, fps: 30, durationFrames: 300 })).toBe(want);
  });

  it.each([
    [0, '—'],
    [-5, '—'],
    [NaN, '—'],
    [512, '512 B'],
    [1536, '1.5 KB'],
    [150 * 1024 * 1024, '150 MB'],
    [3 * 1024 ** 4, '3072 GB'],
  ])('formats %s bytes as %s', (bytes, want) => {
    expect(formatBytes(bytes)).toBe(want);
  });

  it('names the HDR formats of an HDR project and keeps sound formats', () => {
    const pq = project({ colorStandard: { transfer: 'pq', width: 3840, height: 2160, source: 'manual' } });
    const hlg = project({ colorStandard: { transfer: 'hlg', width: 3840, height: 2160, source: 'manual' } });
    expect(formatText(pq, purposePreset('apple'))).toBe('MOV · Apple ProRes 422 HQ · 10 位元 · HDR PQ (HDR10) · PCM');
    expect(formatText(hlg, purposePreset('social'))).toBe('MP4 · HEVC · 10 位元 · HDR HLG · AAC');
    expect(formatText(hlg, purposePreset('audio_mp3'))).toBe('MP3 · 320 kbps · 48 kHz 立體聲');
    expect(formatText(project(), purposePreset('hevc'))).toBe('MP4 · H.265（HEVC）· 8 位元 · AAC');
  });

  it('sums up what a span holds', () => {
    const doc = project();
    expect(scopeSummary(doc, { inFrame: 0, outFrame: 300 })).toBe('序列 1｜0.00秒–10.00秒｜含 影片 3 段、去背 1、字卡 1、聲音 1 軌');
    expect(scopeSummary(doc, { inFrame: 300, outFrame: 330 })).toBe('序列 1｜10.00秒–11.00秒｜這段沒有內容');
    const disabled = project({
      clips: [{ id: 'clip_x', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, disabled: true }],
    });
    expect(scopeSummary(disabled, { inFrame: 0, outFrame: 30 })).toBe('序列 1｜0.00秒–1.00秒｜這段沒有內容');
  });
});

describe('jobs', () => {
  it.each([
    [{ id: 'j', status: 'succeeded' }, 100],
    [{ id: 'j', status: 'queued' }, 0],
    [{ id: 'j', status: 'running', progress: 140 }, 100],
    [{ id: 'j', status: 'running', progress: -3 }, 0],
    [{ id: 'j', status: 'running', progress: 42.6 }, 42.6],
  ])('progress of %j is %s', (record, want) => {
    expect(readJob(record)?.progress).toBe(want);
  });

  it('lists jobs newest first and skips records without an id', () => {
    const list = jobList([{ id: 'a', createdAt: '2026-01-01T00:00:01Z' }, null, { status: 'running' }, { id: 'b', createdAt: '2026-01-01T00:00:03Z' }]);
    expect(list.map((job) => job.id)).toEqual(['b', 'a']);
  });

  it.each([
    ['no start', { startedAt: undefined, progress: 50 }, '計算中'],
    ['progress at most 1', { startedAt: '2026-01-01T00:00:00Z', progress: 1 }, '計算中'],
    ['done', { startedAt: '2026-01-01T00:00:00Z', progress: 100 }, '計算中'],
    ['unreadable start', { startedAt: 'soon', progress: 50 }, '計算中'],
    ['half way after 20 s', { startedAt: '2026-01-01T00:00:40Z', progress: 50 }, '約 20 秒'],
    ['a quarter after 20 s: a whole minute', { startedAt: '2026-01-01T00:00:40Z', progress: 25 }, '約 1 分鐘'],
    ['ten percent after 20 s', { startedAt: '2026-01-01T00:00:40Z', progress: 10 }, '約 3 分鐘'],
    ['a moment left', { startedAt: '2026-01-01T00:00:59.900Z', progress: 99 }, '約 1 秒'],
  ])('remaining time: %s', (_name, job, want) => {
    expect(remainingTimeText(job, Date.parse('2026-01-01T00:01:00Z'))).toBe(want);
  });

  it('summarises output checks by level and hides skipped ones', () => {
    expect(verificationSummary('ok')).toEqual({ mark: '✓', text: '輸出檢查：全部通過' });
    expect(verificationSummary('warn')).toEqual({ mark: '⚠', text: '輸出檢查：有幾項和預期不一樣' });
    expect(verificationSummary('error')).toEqual({ mark: '⚠', text: '輸出檢查：這個檔案可能有問題' });
    expect(showsChecks(readJob({ id: 'j', status: 'succeeded', verification: { level: 'skipped', checks: [] } })!)).toBe(false);
    expect(showsChecks(readJob({ id: 'j', status: 'failed', verification: { level: 'ok', checks: [] } })!)).toBe(false);
    expect(showsChecks(readJob({ id: 'j', status: 'succeeded', verification: { level: 'warn', checks: [] } })!)).toBe(true);
  });
});

describe('remembered choices', () => {
  function memory(): Storage {
    const data = new Map<string, string>();
    return {
      getItem: (key: string) => data.get(key) ?? null,
      setItem: (key: string, value: string) => void data.set(key, value),
      removeItem: (key: string) => void data.delete(key),
    } as Storage;
  }
  const broken = {
    getItem: () => {
      throw new Error('denied');
    },
    setItem: () => {
      throw new Error('quota');
    },
    removeItem: () => {
      throw new Error('denied');
    },
  };

  it('reads defaults from empty, unknown or failing storage and keeps what is written', () => {
    const storage = memory();
    expect([readPurpose(storage), readLoudnorm(storage), readDirectory(storage)]).toEqual(['social', false, '']);
    storage.setItem(PURPOSE_KEY, 'vhs');
    expect(readPurpose(storage)).toBe('social');
    storage.setItem(PURPOSE_KEY, 'gif');
    writeLoudnorm(true, storage);
    writeDirectory('  /home/me/out  ', storage);
    expect([readPurpose(storage), storage.getItem(LOUDNORM_KEY), readDirectory(storage)]).toEqual(['gif', '1', '/home/me/out']);
    writeDirectory('', storage);
    expect(readDirectory(storage)).toBe('');
    expect([readPurpose(broken), readLoudnorm(broken), readDirectory(broken)]).toEqual(['social', false, '']);
    expect(() => writeLoudnorm(true, broken)).not.toThrow();
  });
});
