import { describe, expect, it } from 'vitest';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { cardFrames, findCard, makePremiereCard, readSequence, readTimelineCard, setCardLength } from './premiereCard.ts';

const now = new Date('2026-01-02T03:04:05Z');

describe('makePremiereCard', () => {
  it.each([
    { name: 'a landscape sequence', sequence: { width: 1920, height: 1080, fps: 30 }, fps: 30, aspect: '16:9', canvas: { width: 1920, height: 1080 }, frames: 90 },
    { name: 'a portrait sequence at 0 fps', sequence: { width: 1080, height: 1920, fps: 0 }, fps: 30, aspect: '9:16', canvas: { width: 1080, height: 1920 }, frames: 90 },
    {
      name: 'a square one at 23.976 fps',
      sequence: { width: 1080.4, height: 1080.4, fps: 23.976 },
      fps: 23.976,
      aspect: '16:9',
      canvas: { width: 1080, height: 1080 },
      frames: 72,
    },
  ])('makes one three-second card for $name', ({ sequence, fps, aspect, canvas, frames }) => {
    const { project, clipId } = makePremiereCard(sequence, now, () => 0.5);
    expect(project.fps).toBe(fps);
    expect(project.name).toBe('Premiere 字卡');
    expect(project.styleGuide.aspectRatio).toBe(aspect);
    expect(project.styleGuide.canvasSize).toEqual(canvas);
    expect(project.clips).toHaveLength(1);
    const card = findCard(project, clipId)!;
    expect(card).toMatchObject({ text: '柯維字卡', label: '柯維字卡', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, source: 'user' });
    expect(cardFrames(card)).toBe(frames);
    // The card carries the whole default style, as the inspector shows a clip without one.
    expect(card.textStyle).toMatchObject({ fontFamily: 'Inter, system-ui, sans-serif', fontSize: 200, color: '#ffffff', yPercent: 82 });
    expect(project.assets.find((asset) => asset.id === card.assetId)).toMatchObject({ durationFrames: frames, generatedKind: 'text' });
  });
});

describe('setCardLength', () => {
  const { project, clipId } = makePremiereCard({ width: 1920, height: 1080, fps: 30 }, now);
  it.each([
    { frames: 2.6, want: 3 },
    { frames: 0, want: 1 },
    { frames: -12, want: 1 },
    { frames: 45, want: 45 },
  ])('makes a card of $frames frames $want frames long, and its asset as long', ({ frames, want }) => {
    const next = setCardLength(project, clipId, frames);
    const card = findCard(next, clipId)!;
    expect([card.sourceInFrame, card.sourceOutFrame]).toEqual([0, want]);
    expect(next.assets.find((asset) => asset.id === card.assetId)).toMatchObject({ durationFrames: want, durationSeconds: want / 30 });
  });

  it('leaves a project without the clip, or with the card already that long, as it is', () => {
    expect(setCardLength(project, 'no-such-clip', 30)).toBe(project);
    expect(setCardLength(project, clipId, 90)).toBe(project);
  });
});

describe('host input', () => {
  it('reads a sequence, keeping 0 fps and replacing sizes that are not positive numbers', () => {
    expect(readSequence({ width: 1080, height: 1920, fps: 0 })).toEqual({ width: 1080, height: 1920, fps: 0 });
    expect(readSequence({ width: -1, height: '1080', fps: Number.NaN })).toEqual({ width: 1920, height: 1080, fps: 30 });
    expect(readSequence('1080p')).toEqual({ width: 1920, height: 1080, fps: 30 });
  });

  it('reads a timeline card: version 1 when absent, whole timeline frames, and only with a project and a clip id', () => {
    const { project, clipId } = makePremiereCard({ width: 1920, height: 1080, fps: 30 }, now);
    const card = readTimelineCard({ project, clipId, cardId: 'pr-7', timelineFrames: 119.6 }, now)!;
    expect(card).toMatchObject({ clipId, cardId: 'pr-7', timelineFrames: 120, version: 1 });
    expect(findCard(card.project, clipId)?.text).toBe('柯維字卡');
    expect(readTimelineCard({ project, clipId, timelineFrames: 'long', version: 4 }, now)).toMatchObject({ cardId: null, timelineFrames: 0, version: 4 });
    expect(readTimelineCard({ project, clipId: '' }, now)).toBeNull();
    expect(readTimelineCard({ clipId }, now)).toBeNull();
    expect(readTimelineCard({ project: 'p' as unknown as ProjectDocument, clipId }, now)).toBeNull();
  });
});
