// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { startLibraryDrag } from './libraryDrag.ts';
import { laneFrameAt, libraryDropTargetAt, type LocatedDropTarget } from './timelineDropTarget.ts';

const LANE = { left: 100, top: 50, width: 300, height: 40 };
const ON_V2: LocatedDropTarget = { target: { frame: 30, trackId: 'v2' }, x: 160, lane: LANE };

const fire = (type: string, x: number, y: number, target: EventTarget = window) =>
  target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0 }));
const key = (name: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));

afterEach(() => {
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('library card drag', () => {
  // Press at (10, 10), move to (x, 10), release there; answers the drops and whether the click went through.
  function gesture(x: number, between?: () => void) {
    const drops: unknown[] = [];
    const clicked = vi.fn();
    window.addEventListener('click', clicked);
    startLibraryDrag({ button: 0, clientX: 10, clientY: 10 }, { label: '黃色重點', locate: () => ON_V2, onDrop: (...args) => drops.push(args) });
    fire('pointermove', x, 10);
    between?.();
    fire('pointerup', x, 10);
    fire('click', x, 10, document.body);
    window.removeEventListener('click', clicked);
    return { drops, clicked: clicked.mock.calls.length > 0 };
  }

  it('a release 5 px away is a click; at 6 px it drops on the target and swallows the click', () => {
    expect(gesture(15)).toEqual({ drops: [], clicked: true });
    expect(document.querySelector('.subtitle-drag-label')).toBeNull();
    expect(gesture(16)).toEqual({ drops: [[{ frame: 30, trackId: 'v2' }, 16, 10]], clicked: false });
    // Label and line are gone after the release.
    expect(document.querySelector('.subtitle-drag-label, .subtitle-drop-line')).toBeNull();
  });

  it('shows the label beside the pointer and the line at the target frame over the lane', () => {
    startLibraryDrag({ button: 0, clientX: 10, clientY: 10 }, { label: '黃色重點', locate: () => ON_V2, onDrop: () => undefined });
    fire('pointermove', 40, 70);
    const label = document.querySelector<HTMLElement>('.subtitle-drag-label')!;
    const line = document.querySelector<HTMLElement>('.subtitle-drop-line')!;
    expect([label.textContent, label.style.left, label.style.top]).toEqual(['黃色重點', '52px', '82px']);
    expect([line.style.left, line.style.top, line.style.height]).toEqual(['160px', '50px', '40px']);
    fire('pointerup', 40, 70);
  });

  it('Escape after the drag showed hides it and the release inserts nothing; before, the press stays a click', () => {
    const late = gesture(40, () => {
      key('Escape');
      expect(document.querySelector<HTMLElement>('.subtitle-drag-label')!.style.display).toBe('none');
    });
    expect(late).toEqual({ drops: [], clicked: false });
    const drops: unknown[] = [];
    startLibraryDrag({ button: 0, clientX: 10, clientY: 10 }, { label: 'x', locate: () => ON_V2, onDrop: (...args) => drops.push(args) });
    key('Escape');
    fire('pointermove', 60, 10);
    fire('pointerup', 60, 10);
    expect(drops).toEqual([]);
    expect(document.querySelector('.subtitle-drag-label')).toBeNull();
  });

  it('ignores other buttons, and a new press ends the drag still running', () => {
    const drops: unknown[] = [];
    startLibraryDrag({ button: 2, clientX: 10, clientY: 10 }, { label: 'x', locate: () => ON_V2, onDrop: (...args) => drops.push(args) });
    fire('pointermove', 60, 10);
    expect(document.querySelector('.subtitle-drag-label')).toBeNull();
    startLibraryDrag({ button: 0, clientX: 10, clientY: 10 }, { label: 'first', locate: () => ON_V2, onDrop: () => drops.push('first') });
    startLibraryDrag({ button: 0, clientX: 10, clientY: 10 }, { label: 'second', locate: () => ON_V2, onDrop: () => drops.push('second') });
    fire('pointermove', 60, 10);
    fire('pointerup', 60, 10);
    expect(drops).toEqual(['second']);
  });
});

describe('timeline target of a drag', () => {
  it.each([
    ['proportional without snapping', [], 250, 150],
    ['never before the start', [], 90, 0],
    ['the nearest snap frame within 10 px', [0, 100, 120], 226, 120],
    ['no snap beyond 10 px', [100], 215, 115],
  ])('%s', (_name, snapFrames, x, frame) => {
    expect(laneFrameAt({ rect: LANE, durationFrames: 300, snapFrames }, x)?.frame).toBe(frame);
  });

  it('takes an unlocked video lane and refuses locked and sound tracks', () => {
    document.body.innerHTML = `
      <div class="timeline-track is-video" data-track-id="v2"><div class="track-lane" data-canvas-duration-frames="300" data-snap-enabled="true" data-playhead-frame="90">
        <div class="timeline-clip" data-timeline-start-frame="0" data-timeline-end-frame="60"></div></div></div>
      <div class="timeline-track is-video locked" data-track-id="v3"><div class="track-lane" data-canvas-duration-frames="300"></div></div>
      <div class="timeline-track is-audio" data-track-id="a1"><div class="track-lane" data-canvas-duration-frames="300"></div></div>`;
    for (const lane of document.querySelectorAll<HTMLElement>('.track-lane'))
      lane.getBoundingClientRect = () => ({ ...LANE, right: 400, bottom: 90, x: 100, y: 50 }) as DOMRect;
    const at = (trackId: string, x: number) => libraryDropTargetAt(x, 60, { elementFromPoint: () => document.querySelector(`[data-track-id="${trackId}"] .track-lane`) });
    // 4 px from the playhead's x (100 + 300 × 90 / 300 = 190): snapped to it.
    expect(at('v2', 194)?.target).toEqual({ frame: 90, trackId: 'v2' });
    expect(at('v3', 194)).toBeUndefined();
    expect(at('a1', 194)).toBeUndefined();
  });
});
