import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import {
  applyTransitionType,
  barMoveAlignment,
  DEFAULT_TRANSITION_STORAGE_KEY,
  defaultTransition,
  fitTransition,
  handleDragPatch,
  longestFreezeFreeLength,
  readDefaultTransitionChoice,
  storeDefaultTransitionChoice,
  transitionCutPoints,
  transitionEdgePoints,
  transitionLabel,
  transitionBadgeShown,
  transitionTargets,
} from './transitionCuts.ts';
import { handleDragTransition } from './TransitionCutLayer.tsx';
import { transitionBarTitle } from './TransitionBars.tsx';
import { resolveTransitions } from '../../../../project/ui/model/transitionPairing.ts';
import type { TransitionProject } from '../../../../project/ui/model/transitionPairing.ts';

const video: Asset = { id: 'asset_v', type: 'video', name: 'v', path: '/v.mp4', fps: 30, durationFrames: 1000 };
const image: Asset = { id: 'asset_i', type: 'image', name: 'i', path: '/i.png', fps: 30, durationFrames: 150 };

function clip(id: string, start: number, length: number, extra: Partial<Clip> = {}): Clip {
  const sourceInFrame = extra.sourceInFrame ?? 200;
  return { id, assetId: 'asset_v', trackId: 'v1', timelineStartFrame: start, sourceInFrame, sourceOutFrame: sourceInFrame + length, label: id, source: 'user', ...extra };
}

function project(clips: readonly Clip[], fps = 30): TransitionProject {
  return { fps, clips, tracks: [newTrack('v1'), newTrack('a1')], assets: [video, image] };
}

describe('cut points and targets', () => {
  const a = clip('a', 0, 100);
  const b = clip('b', 100, 100);
  const picture = clip('p', 200, 100, { assetId: 'asset_i' });
  const c = clip('c', 400, 100);
  const d = clip('d', 500, 100);
  const doc = project([d, a, b, picture, c]);

  it('finds cuts between adjacent transition-capable clips only, by frame', () => {
    expect(transitionCutPoints(doc).map((point) => [point.previous.id, point.incoming.id, point.frame])).toEqual([
      ['a', 'b', 100],
      ['c', 'd', 500],
    ]);
  });

  it.each([
    ['two selected neighbours: the cut between them', ['a', 'b'], 0, ['b']],
    ['selected clips that are not neighbours: the cut before each', ['b', 'd'], 0, ['b', 'd']],
    ['a selected clip with no cut before it: nothing', ['a'], 100, []],
    ['no selection: the cut within one second of the playhead', [], 130, ['b']],
    ['no selection and the nearest cut 31 frames away: nothing', [], 131, []],
    ['no selection between two cuts: the nearer one', [], 480, ['d']],
  ] as const)('%s', (_name, selected, playhead, incoming) => {
    expect(transitionTargets(doc, selected, playhead).map((point) => point.incoming.id)).toEqual(incoming);
  });
});

describe('default transition', () => {
  it('is a half-second dissolve without a stored choice', () => {
    expect(defaultTransition(30)).toEqual({ type: 'dissolve', durationFrames: 15 });
    expect(defaultTransition(30, { easing: 'ease_in' })).toEqual({ type: 'dissolve', durationFrames: 15, easing: 'ease_in' });
  });

  it('keeps a stored choice in seconds, so it has the same length at another frame rate', () => {
    const storage = new Map<string, string>();
    const fake = { getItem: (key: string) => storage.get(key) ?? null, setItem: (key: string, value: string) => void storage.set(key, value) };
    storeDefaultTransitionChoice({ type: 'push', durationFrames: 15, alignment: 'custom', beforeFrames: 3 }, 30, fake);
    expect(JSON.parse(storage.get(DEFAULT_TRANSITION_STORAGE_KEY) ?? '')).toEqual({ transition: { type: 'push' }, durationSeconds: 0.5 });
    expect(readDefaultTransitionChoice(24, fake)).toEqual({ type: 'push', durationFrames: 12 });
  });

  it('reads nothing from unreadable or invalid storage', () => {
    for (const text of ['{', '{"transition":{"type":1},"durationSeconds":1}', '{"transition":{"type":"dissolve"},"durationSeconds":0}']) {
      expect(readDefaultTransitionChoice(30, { getItem: () => text })).toBeUndefined();
    }
    expect(
      readDefaultTransitionChoice(30, {
        getItem: () => {
          throw new Error('denied');
        },
      }),
    ).toBeUndefined();
  });

  it('names built-in kinds, plug-ins by their name, and anything else by its id', () => {
    expect(transitionLabel('dissolve')).toBe('交叉淡化');
    expect(transitionLabel('korvel.flash', '閃光')).toBe('閃光');
    expect(transitionLabel('korvel.flash')).toBe('korvel.flash');
  });
});

describe('fitting to the media', () => {
  // 15 frames of media after a's out-point and 15 before b's in-point: 30 frames fit, centred.
  const a = clip('a', 0, 100, { sourceInFrame: 885 });
  const b = clip('b', 100, 100, { sourceInFrame: 15 });
  const doc = project([a, b]);
  const fit = (transition: ClipTransition) => fitTransition(doc, a, b, transition);

  it('shortens a 40-frame transition to the 30 frames the media allows', () => {
    expect(fit({ type: 'dissolve', durationFrames: 40 })).toEqual({ type: 'dissolve', durationFrames: 30 });
  });

  it('leaves a transition that already fits, and moves a misplaced one back to automatic placement', () => {
    const fits: ClipTransition = { type: 'dissolve', durationFrames: 20, alignment: 'center' };
    expect(fit(fits)).toBe(fits);
    expect(fit({ type: 'dissolve', durationFrames: 20, alignment: 'end' })).toEqual({ type: 'dissolve', durationFrames: 20 });
  });

  it('keeps a transition that freezes even at 4 frames', () => {
    const noMedia = [clip('a', 0, 100, { sourceInFrame: 900 }), clip('b', 100, 100, { sourceInFrame: 0 })];
    const stuck: ClipTransition = { type: 'dissolve', durationFrames: 40 };
    expect(fitTransition(project(noMedia), noMedia[0], noMedia[1], stuck)).toBe(stuck);
  });

  it('applies a type at each cut with the default length, no parameters, a known easing, fitted', () => {
    const withOld = { ...b, transition: { type: 'push', durationFrames: 40, params: { angle: 3 } } };
    const points = transitionCutPoints(project([a, withOld]));
    const applied = applyTransitionType(project([a, withOld]), points, 'wipe', 'ease_out');
    expect(applied.clips[1].transition).toEqual({ type: 'wipe', durationFrames: 30, params: {}, easing: 'ease_out' });
    expect(applied.adjusted).toBe(1);
    const plain = applyTransitionType(project([a, b]), transitionCutPoints(project([a, b])), 'dissolve', 'wobbly');
    expect(plain.clips[1].transition).toEqual({ type: 'dissolve', durationFrames: 15, params: {} });
    expect(plain.adjusted).toBe(0);
    expect(plain.clips[0]).toBe(a);
  });
});

describe('edges, freeze-free length and handle drags', () => {
  it('offers an in edge before the first clip and an out edge after the last, none at a cut or on an image', () => {
    const doc = project([clip('a', 0, 100), clip('b', 100, 100), clip('p', 300, 50, { assetId: 'asset_i' })]);
    expect(transitionEdgePoints(doc).map((point) => [point.clip.id, point.edge, point.frame])).toEqual([
      ['a', 'in', 0],
      ['b', 'out', 200],
    ]);
  });

  it('finds the longest length that freezes nothing', () => {
    // The incoming clip starts at source frame 10: a centred one fits while its first half (floor of half) is at most 10 frames: 21.
    const previous = clip('a', 0, 100);
    const incoming = clip('b', 100, 100, { sourceInFrame: 10, transition: { type: 'dissolve', durationFrames: 40, alignment: 'center' } });
    expect(longestFreezeFreeLength(project([previous, incoming]), previous, incoming)).toBe(21);
    expect(longestFreezeFreeLength(project([previous, clip('b', 100, 100)]), previous, clip('b', 100, 100))).toBe(0);
  });

  it.each([
    ['right handle 10 out: both sides grow by 10', 'right', 10, false, true, { alignment: 'custom', beforeFrames: 17, durationFrames: 35 }],
    ['with Alt only the after side', 'right', 10, true, true, { alignment: 'custom', beforeFrames: 7, durationFrames: 25 }],
    ['left handle 10 out (moved left)', 'left', -10, false, true, { alignment: 'custom', beforeFrames: 17, durationFrames: 35 }],
    ['clamped to 240, in proportion', 'right', 200, false, true, { alignment: 'custom', beforeFrames: 120, durationFrames: 240 }],
    ['an edge transition changes its length only', 'left', 5, false, false, { durationFrames: 10 }],
  ] as const)('%s', (_name, handle, movement, alt, sides, want) => {
    expect(handleDragPatch({ beforeFrames: 7, afterFrames: 8, durationFrames: 15 }, handle, movement, { alt, sides })).toEqual(want);
  });
});

describe("moving a cut's bar", () => {
  // A 20-frame cut placed 10/10; the clips yield at most 16 frames before the cut and 14 after it.
  const yields = (before: number) => ({ beforeFrames: Math.min(before, 16), afterFrames: Math.min(20 - before, 14) });
  it.each<[string, number, ReturnType<typeof barMoveAlignment>]>([
    ['right by 3 puts 3 more frames after the cut', 3, { alignment: 'custom', beforeFrames: 7 }],
    ['left by 4 puts them before it', -4, { alignment: 'custom', beforeFrames: 14 }],
    ['within 2 frames of the middle snaps to center', -2, { alignment: 'center' }],
    ['far left stops where the clips run out, short of the end', -30, { alignment: 'custom', beforeFrames: 16 }],
    ['far right stops at 20 − 14 before the cut', 30, { alignment: 'custom', beforeFrames: 6 }],
  ])('%s', (_name, movement, want) => {
    expect(barMoveAlignment({ beforeFrames: 10, durationFrames: 20 }, movement, yields)).toEqual(want);
  });

  it('snaps to start and end when the clips allow all of it on one side', () => {
    const free = (before: number) => ({ beforeFrames: before, afterFrames: 20 - before });
    expect([9, -9].map((movement) => barMoveAlignment({ beforeFrames: 10, durationFrames: 20 }, movement, free))).toEqual([{ alignment: 'start' }, { alignment: 'end' }]);
  });
});

describe('handle drags beside a locked clip', () => {
  it('changes only the length of a cut whose clip sits on a locked track', () => {
    const doc = project([clip('a', 0, 100), clip('b', 100, 100, { transition: { type: 'dissolve', durationFrames: 16, alignment: 'center' } })]);
    const [placement] = resolveTransitions(doc);
    const stored = { type: 'dissolve', durationFrames: 16, alignment: 'center' } as ClipTransition;
    expect(handleDragTransition(stored, placement, 'right', 10, false, false)).toEqual({ type: 'dissolve', durationFrames: 36, alignment: 'center' });
    expect(handleDragTransition(stored, placement, 'right', 10, true, false)).toEqual({ type: 'dissolve', durationFrames: 26, alignment: 'custom', beforeFrames: 8 });
    expect(handleDragTransition(stored, placement, 'right', 10, true, true)).toEqual({ type: 'dissolve', durationFrames: 26, alignment: 'center' });
  });
});

describe('the clip transition badge', () => {
  const incoming = { type: 'dissolve', durationFrames: 12 } as ClipTransition;
  it.each<[string, readonly Clip[], boolean]>([
    ['a cut the layer draws', [clip('a', 0, 100), clip('b', 100, 100, { transition: incoming })], false],
    ['an in edge the layer draws', [clip('b', 100, 100, { transition: incoming })], false],
    ['after a picture', [clip('p', 0, 100, { assetId: 'asset_i' }), clip('b', 100, 100, { transition: incoming })], true],
    ['on a picture', [clip('b', 100, 100, { assetId: 'asset_i', transition: incoming })], true],
    ['on a sound track', [clip('b', 100, 100, { trackId: 'a1', transition: incoming })], true],
    ['without a transition', [clip('p', 0, 100, { assetId: 'asset_i' }), clip('b', 100, 100)], false],
  ])('%s', (_name, clips, shown) => {
    const doc = project(clips);
    expect(
      transitionBadgeShown(
        doc,
        clips.find((candidate) => candidate.id === 'b')!,
      ),
    ).toBe(shown);
  });
});

describe('the transition bar tooltip', () => {
  it('names a plug-in transition by its plug-in name and says why the plug-in failed to load', () => {
    const doc = project([clip('b', 100, 100, { transition: { type: 'acme.flash', durationFrames: 15 } })]);
    const [placement] = resolveTransitions(doc);
    expect(transitionBarTitle(placement, 30)).toBe('入場・acme.flash・0.50 秒');
    expect(transitionBarTitle(placement, 30, { name: '閃光', error: '編譯失敗' })).toBe('入場・閃光・0.50 秒・外掛有問題：編譯失敗');
  });
});
