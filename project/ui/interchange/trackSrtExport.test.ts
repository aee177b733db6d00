import { describe, expect, it, vi } from 'vitest';
import type { Clip } from '../model/clip.ts';
import { newTrack } from '../model/tracks.ts';
import { exportTrackSrt, srtExportTracks, trackSrtFileName } from './trackSrtExport.ts';

const title = (id: string, trackId: string, start: number, text: unknown): Clip => ({
  id,
  assetId: 'txt',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: '',
  source: 'user',
  text,
});

const document = {
  name: '旅/行',
  fps: 30,
  tracks: [{ ...newTrack('v1'), name: '主畫面' }, { ...newTrack('v2'), name: '  ' }, newTrack('v3'), newTrack('a1')],
  clips: [title('a', 'v2', 30, '第二'), title('b', 'v2', 0, '第一'), title('c', 'v1', 0, '字幕'), title('d', 'v3', 0, '   '), title('e', 'a1', 0, '聲音軌上的字')],
};

describe('SRT export of one track', () => {
  it('offers the video tracks with titles, named by the track name or its id', () => {
    expect(srtExportTracks(document)).toEqual([
      { trackId: 'v1', label: '匯出 SRT 字幕：主畫面' },
      { trackId: 'v2', label: '匯出 SRT 字幕：V2' },
    ]);
  });

  it.each([
    ['旅/行', 'v2', '旅_行_v2.srt'],
    ['  ', 'v1', 'project_v1.srt'],
  ])('proposes the name of %j and %s as %s', (name, trackId, file) => {
    expect(trackSrtFileName(name, trackId)).toBe(file);
  });

  it("saves the track's cues and reports the path; a cancelled dialog and a track without titles report nothing", async () => {
    const report = vi.fn();
    const save = vi.fn(async () => '/home/me/旅_行_v2.srt');
    await exportTrackSrt(document, 'v2', save, report);
    expect(save).toHaveBeenCalledWith({
      defaultFileName: '旅_行_v2.srt',
      content: '1\n00:00:00,000 --> 00:00:01,000\n第一\n\n2\n00:00:01,000 --> 00:00:02,000\n第二',
    });
    expect(report).toHaveBeenCalledWith('success', '已匯出 SRT：/home/me/旅_行_v2.srt');
    report.mockClear();
    await exportTrackSrt(document, 'v1', async () => null, report);
    const unused = vi.fn();
    await exportTrackSrt(document, 'v3', unused, report);
    expect(unused).not.toHaveBeenCalled();
    expect(report).not.toHaveBeenCalled();
  });

  it.each([
    [new Error('failed to write srt file: Permission denied'), 'failed to write srt file: Permission denied'],
    [new Error(' '), 'SRT 匯出失敗。'],
    [undefined, 'SRT 匯出失敗。'],
  ])('reports a failed save (%s) as %s', async (failure, message) => {
    const report = vi.fn();
    await exportTrackSrt(document, 'v1', () => Promise.reject(failure), report);
    expect(report).toHaveBeenCalledWith('error', message);
  });
});
