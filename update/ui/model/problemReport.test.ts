import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import {
  appendErrorLog,
  errorLogEntry,
  frontendLogText,
  projectSummaryText,
  quickLogNoticeText,
  readErrorLog,
  reportFileName,
  type ErrorLogEntry,
} from './problemReport.ts';

const at = new Date('2026-12-17T10:00:00.000Z');
const entry = (message: string, source: 'error' | 'promise' | 'panel' = 'error', version = '0.3.630'): ErrorLogEntry =>
  errorLogEntry(source, new Error(message), undefined, version, at);
const fill = (messages: readonly string[]) => messages.reduce<readonly ErrorLogEntry[]>((log, message) => appendErrorLog(log, entry(message)), []);

describe('the error log', () => {
  it('stores the same error thrown twice in a row once, but every one of two alternating errors', () => {
    expect(fill(['a', 'a', 'a']).map((e) => e.message)).toEqual(['a']);
    expect(fill(['a', 'b', 'a', 'b']).map((e) => e.message)).toEqual(['a', 'b', 'a', 'b']);
    const log = fill(['a']);
    expect(appendErrorLog(log, entry('a', 'promise')).map((e) => e.source)).toEqual(['error', 'promise']);
  });

  it('keeps 50 entries, the 51st pushing out the oldest', () => {
    const log = fill(Array.from({ length: 51 }, (_, n) => `e${n + 1}`));
    expect(log).toHaveLength(50);
    expect(log[0].message).toBe('e2');
    expect(log[49].message).toBe('e51');
  });

  it.each([
    ['an error', new Error('boom'), 'boom'],
    ['a text', 'plain', 'plain'],
    ['an object', { code: 7 }, '{"code":7}'],
    ['undefined', undefined, 'undefined'],
    ['a value JSON cannot write', 10n, '10'],
  ])('takes the message of %s', (_name, value, want) => {
    expect(errorLogEntry('promise', value, undefined, '0.3.630', at).message).toBe(want);
  });

  it('cuts the message to 1,000 and the joined stacks to 4,000 characters, and leaves empty parts out', () => {
    const error = new Error('m'.repeat(1200));
    error.stack = 's'.repeat(3000);
    const long = errorLogEntry('panel', error, 'c'.repeat(3000), '0.3.630', at);
    expect(long.message).toHaveLength(1000);
    expect(long.stack).toBe(`${'s'.repeat(3000)}\n${'c'.repeat(999)}`);
    expect(errorLogEntry('error', 'x', undefined, '', at)).toEqual({ at: at.toISOString(), source: 'error', message: 'x' });
  });

  it('reads anything but an array as empty and drops entries without a text message', () => {
    expect(readErrorLog({ message: 'x' })).toEqual([]);
    expect(readErrorLog(undefined)).toEqual([]);
    expect(readErrorLog([{ message: 'ok', source: 'error', at: 'a' }, { message: 3 }, null, 'x']).map((e) => e.message)).toEqual(['ok']);
  });
});

describe('the front-end log', () => {
  it('sends this version’s errors with up to eight stack lines, then the layout and the operations', () => {
    const old = entry('old', 'error', '0.3.500');
    const withStack: ErrorLogEntry = {
      at: 'T1',
      version: '0.3.630',
      source: 'panel',
      message: '時間軸: boom',
      stack: Array.from({ length: 10 }, (_, n) => `line ${n + 1}`).join('\n'),
    };
    const plain: ErrorLogEntry = { at: 'T2', version: '0.3.630', source: 'promise', message: 'late' };
    const text = frontendLogText([old, withStack, plain], '0.3.630', 'LAYOUT', 'OPS');
    expect(text).toBe(
      [
        '[T1 v0.3.630] (panel) 時間軸: boom',
        ...Array.from({ length: 8 }, (_, n) => `line ${n + 1}`),
        '',
        '[T2 v0.3.630] (promise) late',
        '',
        '──────── 產生回報當下的畫面狀態 ────────',
        'LAYOUT',
        '',
        '──────── 最近的操作紀錄（時間＝App 開啟後 分:秒） ────────',
        'OPS',
      ].join('\n'),
    );
  });

  it('says there are no errors of this version when only older ones are stored', () => {
    expect(frontendLogText([entry('old', 'error', '0.3.500')], '0.3.630', 'L', 'O').split('\n')[0]).toBe('（這一版沒有錯誤紀錄）');
  });
});

describe('the project summary', () => {
  it('describes a new empty project', () => {
    expect(projectSummaryText(createNewProject()).split('\n')).toEqual([
      '專案：未命名專案',
      '每秒格數：30｜畫面：16:9',
      '時間軸長度：約 0.00 秒',
      '片段：0 段｜軌道：2 條｜標記：0 個',
      '素材：0 個（無）',
      'AI：hermes',
    ]);
  });

  it('measures the timeline by the latest clip end with its speed, and counts assets by type in order of appearance', () => {
    const project = {
      name: 'Demo',
      fps: 30,
      styleGuide: { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } },
      clips: [
        { timelineStartFrame: 30, sourceInFrame: 10, sourceOutFrame: 70, speed: 2 },
        { timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 45 },
      ],
      tracks: [{}, {}, {}],
      assets: [{ type: 'video' }, { type: 'audio' }, { type: 'video' }],
    };
    expect(projectSummaryText(project).split('\n')).toEqual([
      '專案：Demo',
      '每秒格數：30｜畫面：9:16（1080×1920）',
      '時間軸長度：約 2.00 秒',
      '片段：2 段｜軌道：3 條｜標記：0 個',
      '素材：3 個（video 2、audio 1）',
      'AI：未設定',
    ]);
  });
});

it('names a report by the part of its path after the last "/"', () => {
  expect(reportFileName('/home/u/Desktop/柯維迅裁_問題回報_20261217-100000.txt')).toBe('柯維迅裁_問題回報_20261217-100000.txt');
});

describe('the quick log notice', () => {
  it.each([
    ['the desktop', { path: '/home/u/桌面/柯維迅裁_問題回報_1.txt' }, '存在 /home/u/桌面：柯維迅裁_問題回報_1.txt（請先不要重開 App，回報問題時把這個檔案一起附上）'],
    [
      'the crash log folder of a machine without a desktop',
      { path: '/home/u/.local/state/柯維迅裁/Logs/柯維迅裁_問題回報_1.txt' },
      '存在 /home/u/.local/state/柯維迅裁/Logs：柯維迅裁_問題回報_1.txt（請先不要重開 App，回報問題時把這個檔案一起附上）',
    ],
    ['a failure', { failure: '磁碟已滿' }, '沒存成功：磁碟已滿'],
  ])('names %s', (_name, written, want) => {
    expect(quickLogNoticeText(written)).toBe(want);
  });
});
