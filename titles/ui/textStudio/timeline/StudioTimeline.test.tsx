// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import { studioCard } from './testing/studioCard.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { button, click, named, pointer, typeAndLeave } from '../../editors/testing/fields.ts';
import { HoldRangeFields } from './HoldRangeFields.tsx';
import { StudioTimeline } from './StudioTimeline.tsx';
import type { StudioPhase } from './model/phaseSpan.ts';

afterEach(() => {
  document.body.innerHTML = '';
});

// 90 frames at 30 fps, starting at timeline frame 300.
const card = (extra: Record<string, unknown> = {}): Clip => studioCard({ timelineStartFrame: 300, ...extra });

// Lanes are 450 px wide from x = 100: five pixels a frame.
function layOutLanes(root: HTMLElement) {
  for (const element of root.querySelectorAll<HTMLElement>('.studio-timeline-lane, .studio-timeline-scrubber')) {
    element.getBoundingClientRect = () => ({ left: 100, width: 450, top: 0, height: 28, right: 550, bottom: 28, x: 100, y: 0, toJSON: () => ({}) });
  }
}

async function timeline(clip: Clip, frame = 300) {
  const seen = { updates: [] as Clip[], previews: [] as (Clip | null)[], seeks: [] as number[], tracks: [] as StudioPhase[] };
  const mounted = await mount(
    <StudioTimeline
      clip={clip}
      fps={30}
      frame={frame}
      playing={false}
      onSeek={(next) => seen.seeks.push(next)}
      onTogglePlay={() => undefined}
      onUpdateClip={(next) => seen.updates.push(next)}
      onPreviewClip={(next) => seen.previews.push(next)}
      onSelectTrack={(phase) => seen.tracks.push(phase)}
    />,
  );
  layOutLanes(mounted.container);
  return { root: mounted.container, ...seen };
}

const key = (target: Element, name: string, shiftKey = false) =>
  act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { key: name, shiftKey, bubbles: true })));

describe('StudioTimeline', () => {
  it('dragging the exit body previews frames from the pointer distance and writes an absolute exit on release', async () => {
    const { root, updates, previews, tracks } = await timeline(card({ exitAnimation: { enabled: true, type: 'fadeOut', duration: 0.5 } }));
    const body = named<HTMLButtonElement>(root, '出場效果：淡出 · 00:00:12:15–00:00:13:00');
    pointer(body, 'pointerdown', 300);
    expect(tracks).toEqual(['exit']);
    // 100 px to the left: 20 frames earlier, from 75..90 to 55..70.
    pointer(body, 'pointermove', 200);
    expect(previews.at(-1)?.exitAnimation).toMatchObject({ startMode: 'absolute', startOffset: 55 / 30 });
    expect(root.querySelector('[aria-label^="出場效果"]')?.getAttribute('aria-label')).toBe('出場效果：淡出 · 00:00:11:25–00:00:12:10');
    pointer(body, 'pointerup', 200);
    expect(previews.at(-1)).toBeNull();
    expect(updates).toHaveLength(1);
    expect(updates[0].exitAnimation).toMatchObject({ startMode: 'absolute', startOffset: 55 / 30, duration: 0.5 });
  });

  it('a press and release without movement writes nothing; a cancelled drag ends the preview', async () => {
    const { root, updates, previews } = await timeline(card({ exitAnimation: { enabled: true, duration: 0.5 } }));
    const end = named(root, '出場結束邊界');
    pointer(end, 'pointerdown', 300);
    pointer(end, 'pointerup', 301);
    const start = named(root, '出場開始邊界');
    pointer(start, 'pointerdown', 300);
    pointer(start, 'pointermove', 250);
    pointer(start, 'pointercancel', 250);
    expect(updates).toEqual([]);
    expect(previews.at(-1)).toBeNull();
  });

  it('arrow keys on an edge move it one frame, ten with Shift, and write at once', async () => {
    const { root, updates } = await timeline(card({ enterAnimation: { enabled: true, duration: 1 } }));
    key(named(root, '入場結束邊界'), 'ArrowLeft');
    key(named(root, '入場開始邊界'), 'ArrowRight', true);
    expect(updates.map((clip) => clip.enterAnimation)).toMatchObject([
      { startOffset: 0, duration: 29 / 30 },
      { startOffset: 10 / 30, duration: 20 / 30 },
    ]);
  });

  it('the scrubber seeks timeline frames from the pointer and keys, staying on the last frame', async () => {
    const { root, seeks } = await timeline(card(), 389);
    const scrubber = named(root, '字卡播放頭');
    pointer(scrubber, 'pointerdown', 150);
    pointer(scrubber, 'pointermove', 1000);
    pointer(scrubber, 'pointerup', 1000);
    key(scrubber, 'ArrowRight');
    key(scrubber, 'Home');
    expect(seeks).toEqual([310, 389, 389, 389, 300]);
  });

  it('a phase without a span offers its button, and a press on an empty lane seeks', async () => {
    const { root, tracks, seeks } = await timeline(card());
    click(button(root, '＋ 選擇停留效果'));
    expect(tracks).toEqual(['hold']);
    pointer(root.querySelector('.studio-timeline-row.is-enter .studio-timeline-lane')!, 'pointerdown', 325);
    expect(seeks).toEqual([345]);
    expect(root.textContent).toContain('00:00:10:00 · 片段長度 00:00:03:00');
  });
});

describe('HoldRangeFields', () => {
  it('typed seconds become frames of the hold range, the start kept before the end', async () => {
    const updates: Clip[] = [];
    const clip = card({ loopAnimation: { enabled: true, type: 'pulse', startOffset: 0.5, endOffset: 2 } });
    const { container } = await mount(<HoldRangeFields clip={clip} fps={30} onUpdateClip={(next) => updates.push(next)} />);
    expect(named(container, '停留效果開始秒數').value).toBe('0.5');
    typeAndLeave(named(container, '停留效果開始秒數'), '5');
    typeAndLeave(named(container, '停留效果結束秒數'), '2.51');
    expect(updates.map((next) => next.loopAnimation)).toMatchObject([
      { startOffset: 59 / 30, endOffset: 2 },
      { startOffset: 0.5, endOffset: 2.5 },
    ]);
  });
});
