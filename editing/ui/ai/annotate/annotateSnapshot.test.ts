// @vitest-environment happy-dom
// The annotate snapshot draws each visible title as the viewer shows it at the playhead: its
// keyframed size and position, not only its stored style.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { captureAnnotationSnapshot } from './annotateSnapshot.ts';

interface Drawn {
  readonly text: string;
  readonly x: number;
  readonly y: number;
  readonly font: string;
}

// A canvas whose context records the texts filled on it.
function recordingCanvas(): Drawn[] {
  const drawn: Drawn[] = [];
  const context = {
    font: '',
    fillRect: () => undefined,
    measureText: (text: string) => ({ width: text.length * 10 }),
    fillText(text: string, x: number, y: number) {
      drawn.push({ text, x, y, font: this.font });
    },
    strokeText: () => undefined,
    beginPath: () => undefined,
    moveTo: () => undefined,
    lineTo: () => undefined,
    stroke: () => undefined,
    closePath: () => undefined,
    fill: () => undefined,
    drawImage: () => undefined,
  };
  const create = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation((tag: string) => {
    const element = create(tag);
    if (tag === 'canvas') Object.assign(element, { getContext: () => context, toDataURL: () => 'data:image/jpeg;base64,' });
    return element;
  });
  return drawn;
}

const key = (frameOffset: number, group: Record<string, unknown>) => ({ id: `k${frameOffset}`, frameOffset, easing: 'linear', ...group });

function project(): ProjectDocument {
  const title = {
    id: 'title',
    assetId: 'asset_text',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 100,
    text: '港口',
    textStyle: { fontSize: 100, xPercent: 50, yPercent: 50, strokes: [] },
    motion: [key(0, { textStyle: { fontSize: 100 }, transform: { xPercent: 0 } }), key(20, { textStyle: { fontSize: 200 }, transform: { xPercent: 20 } })],
  } as unknown as Clip;
  return { ...createNewProject(new Date(0)), tracks: [newTrack('v1')], clips: [title] };
}

afterEach(() => vi.restoreAllMocks());

describe('the annotate snapshot', () => {
  it('draws a title with its keyframed size and offset at the playhead', () => {
    const drawn = recordingCanvas();
    expect(captureAnnotationSnapshot(project(), 10, { width: 1920, height: 1080 }, [])).toBe('data:image/jpeg;base64,');
    // Half way: 150 px at a 1280/1920 image scale, 10 % right of its 50 % place.
    expect(drawn).toEqual([{ text: '港口', x: 0.6 * 1280, y: 0.5 * 720, font: expect.stringContaining(`${150 * (1280 / 1920)}px`) }]);
  });
});
