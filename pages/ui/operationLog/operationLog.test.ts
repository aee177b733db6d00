import { beforeEach, describe, expect, it } from 'vitest';
import { isPagePlaying, operationLogEntries, operationLogText, recordOperation, resetOperationLog, type OperationLogEntry } from './operationLog.ts';

let now = 0;
beforeEach(() => {
  now = 1000;
  resetOperationLog(() => now);
});

describe('the operation log', () => {
  it('keeps the last 800 entries, the 801st pushing out the first', () => {
    for (let n = 1; n <= 801; n += 1) recordOperation(`op ${n}`);
    const entries = operationLogEntries();
    expect(entries).toHaveLength(800);
    expect(entries[0].type).toBe('op 2');
    expect(entries[799].type).toBe('op 801');
  });

  it('skips an entry of the same type younger than its throttle, other types are not held back', () => {
    recordOperation('視窗大小', '800×600', 500);
    now += 300;
    recordOperation('視窗大小', '801×600', 500);
    recordOperation('按鍵', 'KeyA', 500);
    now += 200;
    recordOperation('視窗大小', '802×600', 500);
    expect(operationLogEntries().map((entry) => [entry.ms, entry.type, entry.detail])).toEqual([
      [0, '視窗大小', '800×600'],
      [300, '按鍵', 'KeyA'],
      [500, '視窗大小', '802×600'],
    ]);
  });

  it('cuts details to 300 characters and leaves an empty detail out', () => {
    recordOperation('a', '字'.repeat(400));
    recordOperation('b', '');
    const [long, blank] = operationLogEntries();
    expect(long.detail).toBe('字'.repeat(300));
    expect(blank).toEqual({ ms: 0, type: 'b' });
  });

  it.each([
    [['播放：startPlayback'], true],
    [['播放：startPlayback', '播放：nativePause'], false],
    [['播放：nativePlay', '播放：nativeJump'], true],
    [['播放：startPlaybackNative', '播放：ended'], false],
    [['播放：startPlayback', '按鍵'], true],
    [['按鍵'], false],
  ])('follows playback entries: after %j the page is playing: %s', (types, playing) => {
    for (const type of types) recordOperation(type);
    expect(isPagePlaying()).toBe(playing);
  });
});

describe('the operation log as text', () => {
  const entries: OperationLogEntry[] = [
    { ms: 0, type: 'App 開啟', detail: '1280×800 縮放 2' },
    { ms: 61_005, type: '視窗失去焦點' },
    { ms: 12 * 60_000 + 3_450, type: '按鍵', detail: '⌘KeyS' },
  ];

  it('writes minutes padded to three places, seconds and milliseconds, type and detail', () => {
    expect(operationLogText(entries)).toBe(['  0:00.000  App 開啟  1280×800 縮放 2', '  1:01.005  視窗失去焦點', ' 12:03.450  按鍵  ⌘KeyS'].join('\n'));
  });

  it('ends with the present moment when given one, and is empty without entries', () => {
    expect(operationLogText(entries.slice(0, 1), 125_000).split('\n')[1]).toBe('  2:05.000  （產生回報）');
    expect(operationLogText([], 125_000)).toBe('');
  });

  it('reads the whole log by default', () => {
    recordOperation('a');
    now += 1500;
    recordOperation('b', 'x');
    expect(operationLogText()).toBe('  0:00.000  a\n  0:01.500  b  x');
  });
});
