import { describe, expect, it } from 'vitest';
import { ServiceAnswerError } from '../../../../pages/ground/service/serviceMessages.ts';
import { normalizeProjectDocument, type ProjectDocument } from '../../model/document';
import type { JsonRecord } from '../../model/records';
import { exportProgramFrame, frameFileName, NOTHING_TO_EXPORT, type RenderStill } from './frameExport';
import { readJob } from './jobs';
import { purposePreset } from './presets';
import {
  buildRenderOptions,
  failureText,
  planExport,
  refusedPollJob,
  retryProject,
  sendExportRequests,
  type ExportRenderClient,
  type ExportRenderOptions,
} from './requests';

function project(extra: Record<string, unknown> = {}): ProjectDocument {
  return normalizeProjectDocument({
    id: 'project_1',
    name: 'Trip',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video' },
      { id: 'a1', type: 'audio' },
    ],
    assets: [{ id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', durationFrames: 900, fps: 30, width: 1920, height: 1080 }],
    clips: [
      { id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 10, sourceInFrame: 0, sourceOutFrame: 30 },
      { id: 'clip_b', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 30 },
    ],
    markers: [
      { id: 'marker_1', frame: 10, label: '精華開始', color: 'green', source: 'user', createdAt: '' },
      { id: 'marker_2', frame: 40, label: '精華結束', color: 'green', source: 'user', createdAt: '' },
    ],
    ...extra,
  });
}

const options: ExportRenderOptions = { quality: 'high', codec: 'h264', matchPreview: true, useGpu: false, loudnorm: false, fileName: 'Trip_完整時間軸' };

interface Sent {
  readonly path: string;
  readonly project: ProjectDocument;
  readonly args: readonly unknown[];
}

function recordingClient(fail?: (count: number) => unknown): { client: ExportRenderClient; sent: Sent[] } {
  const sent: Sent[] = [];
  const answer = async (path: string, project: ProjectDocument, ...args: unknown[]) => {
    sent.push({ path, project, args });
    const failure = fail?.(sent.length);
    if (failure !== undefined) throw failure;
    return { id: `render_job_${sent.length}`, status: 'queued', createdAt: `2026-01-01T00:00:0${sent.length}Z` };
  };
  return {
    sent,
    client: {
      renderStatus: async () => ({ ready: true }),
      renderFull: (project, format, opts) => answer('/render/full', project, format, opts),
      renderRange: (project, inFrame, outFrame, format, opts) => answer('/render/range', project, inFrame, outFrame, format, opts),
      getRenderJob: async (id) => ({ id }),
      cancelRenderJob: async (id) => ({ id, status: 'cancelled' }),
      retryRenderJob: (project, job) => answer('/retry', project, job),
    },
  };
}

describe('render options', () => {
  it('uses the GPU only when the service has it, trims the name and leaves the folder out when none was chosen', () => {
    const base = {
      quality: 'high' as const,
      purpose: purposePreset('hevc'),
      matchPreview: false,
      gpuToggle: true,
      gpuAvailable: false,
      loudnorm: true,
      fileName: '   ',
      defaultFileName: 'Trip_完整時間軸',
      chosenDirectory: '',
    };
    expect(buildRenderOptions(base)).toEqual({ quality: 'high', codec: 'hevc', matchPreview: false, useGpu: false, loudnorm: true, fileName: 'Trip_完整時間軸' });
    expect(buildRenderOptions({ ...base, gpuAvailable: true, fileName: ' clip ', chosenDirectory: ' /home/me/out ' })).toMatchObject({
      useGpu: true,
      fileName: 'clip',
      outputDirectory: '/home/me/out',
    });
  });
});

describe('planning and sending an export', () => {
  it('sends two selected clips as one range, 10..130', async () => {
    const doc = project();
    const { client, sent } = recordingClient();
    const plan = planExport({
      project: doc,
      scope: { target: 'selected_clip', selection: { inFrame: 10, outFrame: 130 }, timeline: undefined },
      purpose: purposePreset('social'),
      options,
      extraAspects: [],
    });
    const stored: JsonRecord[] = [];
    expect(await sendExportRequests(client, plan, (job) => stored.push(job))).toBeUndefined();
    expect(sent.map((request) => [request.path, ...request.args.slice(0, 3)])).toEqual([['/render/range', 10, 130, 'mp4']]);
    expect(stored).toHaveLength(1);
  });

  it('adds a job for each extra aspect, named with its suffix and refitted, in the order checked', async () => {
    const doc = project();
    const { client, sent } = recordingClient();
    const plan = planExport({
      project: doc,
      scope: { target: 'full_timeline', selection: undefined, timeline: undefined },
      purpose: purposePreset('social'),
      options,
      extraAspects: ['9:16', '16:9', '1:1', 'bogus'],
    });
    const stored: JsonRecord[] = [];
    await sendExportRequests(client, plan, (job) => stored.push(job));
    expect(stored.map((job) => job.id)).toEqual(['render_job_1', 'render_job_2', 'render_job_3']);
    expect(sent.map((request) => (request.args[1] as ExportRenderOptions).fileName)).toEqual(['Trip_完整時間軸', 'Trip_完整時間軸_9x16', 'Trip_完整時間軸_1x1']);
    expect(sent.map((request) => request.project.styleGuide.aspectRatio)).toEqual(['16:9', '9:16', '1:1']);
    expect(sent[0].project).toBe(doc);
  });

  it('sends no extra sizes for sound and nothing for a target that cannot be exported', () => {
    const scope = { target: 'full_timeline' as const, selection: undefined, timeline: undefined };
    expect(planExport({ project: project(), scope, purpose: purposePreset('audio_wav'), options, extraAspects: ['9:16'] })).toHaveLength(1);
    expect(planExport({ project: project({ clips: [] }), scope, purpose: purposePreset('social'), options, extraAspects: [] })).toEqual([]);
    expect(planExport({ project: project(), scope: { ...scope, target: 'timeline_range' }, purpose: purposePreset('social'), options, extraAspects: [] })).toEqual([]);
  });

  it('stops at the first failure with its text, keeping the jobs already answered', async () => {
    const plan = planExport({
      project: project(),
      scope: { target: 'full_timeline', selection: undefined, timeline: undefined },
      purpose: purposePreset('social'),
      options,
      extraAspects: ['9:16', '1:1'],
    });
    const failing = recordingClient((count) => (count === 2 ? new Error('磁碟已滿') : undefined));
    const stored: JsonRecord[] = [];
    expect(await sendExportRequests(failing.client, plan, (job) => stored.push(job))).toBe('磁碟已滿');
    expect(stored).toHaveLength(1);
    expect(failing.sent).toHaveLength(2);
    const silent = recordingClient(() => new Error(''));
    expect(await sendExportRequests(silent.client, plan, () => undefined)).toBe('輸出失敗。');
  });

  it.each([
    ['a message string', '服務忙碌', '服務忙碌'],
    ['an error', new Error('壞掉了'), '壞掉了'],
    ['a blank string', '  ', 'fallback'],
    ['nothing', undefined, 'fallback'],
  ])('failure text of %s', (_name, reason, want) => {
    expect(failureText(reason, 'fallback')).toBe(want);
  });
});

describe('a failed poll', () => {
  it.each([
    ['the service cannot be reached', new Error('輸出服務尚未就緒。請重新開啟剪輯器後再試。(Load failed)'), undefined],
    ['the service answers without a reason', new Error('本機 FFmpeg render service 沒有回應。'), undefined],
    ['nothing is known', new Error(''), undefined],
    [
      'the service no longer knows the job',
      new Error('找不到這個輸出工作：render_job_1'),
      { id: 'render_job_1', status: 'failed', error: '找不到這個輸出工作：render_job_1' },
    ],
    [
      'the service answers that it no longer knows the job',
      new ServiceAnswerError('找不到這個輸出工作：render_job_1', 404),
      { id: 'render_job_1', status: 'failed', error: '找不到這個輸出工作：render_job_1' },
    ],
    ['the service fails inside for a moment', new ServiceAnswerError('Internal Server Error', 500), undefined],
    ['the service is busy', new ServiceAnswerError('服務忙碌中', 503), undefined],
    ['the service asks to slow down', new ServiceAnswerError('Too Many Requests', 429), undefined],
    ['the request timed out', new ServiceAnswerError('Request Timeout', 408), undefined],
  ])('when %s', (_name, reason, want) => {
    expect(refusedPollJob('render_job_1', reason)).toEqual(want);
  });
});

describe('retry', () => {
  const job = (fileName?: string) => readJob({ id: 'render_job_1', status: 'failed', ...(fileName === undefined ? {} : { renderOptions: { fileName } }) })!;

  it('re-renders the 1:1 version of the current project for a file ending in _1x1', () => {
    const doc = project();
    const retried = retryProject(doc, job('Trip_完整時間軸_1x1'));
    expect(retried.styleGuide.aspectRatio).toBe('1:1');
    // The fill scale is stored to four decimals.
    expect(retried.clips[0].transform?.scale).toBeCloseTo(16 / 9, 4);
  });

  it('re-renders the highlight short for a file ending in _精華短片', () => {
    const retried = retryProject(project(), job('Trip_精華短片'));
    expect(retried.styleGuide.aspectRatio).toBe('9:16');
    expect(retried.markers).toEqual([]);
    expect(retried.clips.map((clip) => [clip.timelineStartFrame, clip.sourceOutFrame - clip.sourceInFrame])).toEqual([[0, 30]]);
  });

  it('sends the project itself for a plain name, a missing name or the project own aspect suffix', () => {
    const doc = project();
    expect(retryProject(doc, job('Trip_完整時間軸'))).toBe(doc);
    expect(retryProject(doc, job())).toBe(doc);
    expect(retryProject(doc, job('Trip_16x9'))).toBe(doc);
  });
});

describe('frame export', () => {
  const request = { id: 1700000000000, format: 'png' as const, directory: '/home/me/out/' };

  it('renders the program frame at the playhead into the folder and reports the canvas size', async () => {
    const calls: unknown[] = [];
    const still: RenderStill = async (_project, fields) => {
      calls.push(fields);
      return fields.outputPath;
    };
    const report = await exportProgramFrame(project(), 15, request, still);
    expect(calls).toEqual([{ frame: 15, mode: 'program', outputPath: '/home/me/out/frame_000015.png' }]);
    expect(report).toEqual({ requestId: request.id, path: '/home/me/out/frame_000015.png', width: 1920, height: 1080, bytes: 0 });
    expect(frameFileName(1234567, 'jpg')).toBe('frame_1234567.jpg');
  });

  it('reports the file the service wrote, which keeps a picture of the same name by taking the next free name', async () => {
    const still: RenderStill = async (_project, fields) => fields.outputPath.replace(/\.png$/, ' 2.png');
    expect((await exportProgramFrame(project(), 15, request, still)).path).toBe('/home/me/out/frame_000015 2.png');
  });

  it('reports why nothing was written: no picture under the playhead, no folder, or a failed render', async () => {
    let called = false;
    const still: RenderStill = async () => {
      called = true;
      throw new Error('輸出服務尚未就緒。');
    };
    expect(await exportProgramFrame(project(), 60, request, still)).toEqual({ requestId: request.id, path: '', width: 0, height: 0, bytes: 0, error: NOTHING_TO_EXPORT });
    expect(called).toBe(false);
    expect((await exportProgramFrame(project(), 15, { ...request, directory: '  ' }, still)).error).toBe('截圖失敗。');
    expect((await exportProgramFrame(project(), 15, request, still)).error).toBe('輸出服務尚未就緒。');
  });
});
