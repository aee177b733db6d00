// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { operationLogEntries, recordOperation, resetOperationLog } from './operationLog.ts';
import { describeElement, installOperationRecorder } from './operationRecorder.ts';

let now = 0;
let frames: FrameRequestCallback[] = [];
let stop: () => void = () => undefined;

// Runs the next animation frame after the clock moved on by `gap` milliseconds.
function nextFrame(gap: number): void {
  now += gap;
  const pending = frames;
  frames = [];
  for (const callback of pending) callback(now);
}

beforeEach(() => {
  now = 0;
  frames = [];
  resetOperationLog(() => now);
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
    frames.push(callback);
    return frames.length;
  });
  document.body.innerHTML = `
    <input id="name">
    <div id="notes" contenteditable="true"></div>
    <section class="panel timeline-panel">
      <div class="timeline-scroll"><div class="timeline-clip selected" data-clip-id="c1"><span class="label">a</span></div></div>
    </section>
    <button id="outside" class="tool big extra">x</button>`;
  stop = installOperationRecorder(window);
});

afterEach(() => {
  stop();
  vi.restoreAllMocks();
});

const types = () => operationLogEntries().map((entry) => entry.type);
const logged = (type: string) => operationLogEntries().filter((entry) => entry.type === type);

describe('the operation recorder', () => {
  it('starts with the window size and records once per page', () => {
    expect(installOperationRecorder(window)).toBe(stop);
    expect(types()).toEqual(['App 開啟']);
    expect(logged('App 開啟')[0].detail).toMatch(/^\d+×\d+ 縮放 \d/);
  });

  it('logs key codes with modifier symbols and never keys typed into text fields', () => {
    const press = (target: Element, init: KeyboardEventInit) => target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));
    press(document.getElementById('name')!, { key: 'h', code: 'KeyH' });
    press(document.getElementById('notes')!, { key: 'i', code: 'KeyI' });
    press(document.body, { key: 'S', code: 'KeyS', ctrlKey: true, shiftKey: true });
    press(document.body, { key: ' ', code: 'Space' });
    expect(logged('按鍵').map((entry) => entry.detail)).toEqual(['⌘⇧KeyS', 'Space']);
  });

  it('logs at most one resize per 500 ms in a storm', () => {
    for (let step = 0; step < 20; step += 1) {
      window.dispatchEvent(new Event('resize'));
      now += 60;
    }
    // 1,200 ms of resizes: at 0, 540 and 1,080 ms.
    expect(logged('視窗大小').map((entry) => entry.ms)).toEqual([0, 540, 1080]);
  });

  it('describes pressed elements with up to two classes and the clip they lie in', () => {
    const label = document.querySelector('.label')!;
    label.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: 10.4, clientY: 20 }));
    expect(logged('按下滑鼠')[0].detail).toBe('span.label clip=c1 (10,20)');
    expect(describeElement(document.getElementById('outside'))).toBe('button.tool.big');
  });

  it('logs the pointer entering, moving over and leaving the timeline', () => {
    const move = (target: Element, x: number) => target.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: 5 }));
    const clip = document.querySelector('.timeline-clip')!;
    move(document.body, 1);
    move(clip, 2);
    now += 100;
    move(clip, 3);
    move(document.getElementById('outside')!, 4);
    expect(operationLogEntries().map((entry) => `${entry.type} ${entry.detail}`)).toEqual([
      expect.stringMatching(/^App 開啟/),
      '滑鼠進入時間軸 (2,5)',
      '滑鼠在時間軸上移動 (2,5) div.timeline-clip.selected clip=c1',
      '滑鼠離開時間軸 (4,5)',
    ]);
  });

  it('logs a stalled frame after recent input, but never on an idle paused page, which runs no frames', () => {
    nextFrame(16);
    nextFrame(400);
    expect(logged('畫面卡住')).toEqual([]);
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    nextFrame(16);
    nextFrame(300);
    expect(logged('畫面卡住').map((entry) => entry.detail)).toEqual(['300 毫秒']);
    now += 61_000;
    nextFrame(16);
    nextFrame(900);
    expect(logged('畫面卡住')).toHaveLength(1);
    expect(frames).toEqual([]);
  });

  it('watches frames during playback without input until playback stops', () => {
    recordOperation('播放：startPlayback');
    nextFrame(16);
    nextFrame(70_000);
    expect(logged('畫面卡住').map((entry) => entry.detail)).toEqual(['70000 毫秒']);
    recordOperation('播放：pausePlayback');
    nextFrame(16);
    expect(frames).toEqual([]);
  });
});
