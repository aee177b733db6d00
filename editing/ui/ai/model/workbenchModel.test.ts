// The workbench's review ranges and descriptions, provider resolution, and the silence finder with
// its cut command.
import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { executorFixture, fixtureDocument } from '../../agent/executorFixture.ts';
import { resolveAiProvider } from './aiProviders.ts';
import { findSilenceRanges, formatFramesAsDuration, SILENCE_PRESETS, silenceCutCommand } from './silenceCut.ts';
import { describeReviewOperation, operationReviewRange } from './workbenchReview.ts';

describe('review ranges', () => {
  it.each([
    [{ op: 'add_marker', frame: 10, label: 'x' }, [0, 40]],
    [{ op: 'delete_range', startFrame: 12.4, endFrame: 12.6 }, [12, 13]],
    [{ op: 'set_transform', clipId: 'c2', transform: { scale: 1.2 } }, [100, 200]],
    [{ op: 'apply_camera_effect', clipId: 'c2', effect: 'shake', frameOffset: 5 }, [75, 135]],
    [{ op: 'add_text', trackId: 'v2', timelineStartFrame: 300, durationFrames: 45, text: 'x' }, [300, 345]],
  ] as const)('%j reviews %j', (operation, [inFrame, outFrame]) => {
    expect(operationReviewRange(fixtureDocument(), operation)).toMatchObject({ frame: inFrame, inFrame, outFrame });
  });

  it.each([[{ op: 'delete_clip', clipId: 'gone' }], [{ op: 'move_clip', clipId: 'gone', timelineStartFrame: 5 }], [{ op: 'frobnicate' }]])(
    '%j has no range',
    (operation) => {
      expect(operationReviewRange(fixtureDocument(), operation)).toBeNull();
    },
  );

  it('lists the captions near the range and the sound clips under it', () => {
    const range = operationReviewRange(fixtureDocument(), { op: 'delete_range', startFrame: 150, endFrame: 250 })!;
    expect(range.transcriptCues).toEqual([{ clipId: 't1', startFrame: 300, endFrame: 390, text: '標題', active: false }]);
    expect(range.waveformClips).toEqual([
      expect.objectContaining({ clipId: 'c2a', trackId: 'a1', startFrame: 100, endFrame: 200, reviewLeftPercent: 50, reviewWidthPercent: 50 }),
    ]);
  });

  it.each([
    [{ op: 'delete_range', startFrame: 1, endFrame: 9, reason: '停頓' }, '1-9 / 停頓'],
    [{ op: 'set_text_motion', clipId: 't1', enterAnimation: { type: 'popIn' }, exitAnimation: { type: 'popOut' } }, 't1 / popIn → popOut'],
    [{ op: 'set_text_motion', clipId: 't1', enterAnimation: null }, 't1 / 清除動作'],
    [{ op: 'add_audio', trackId: 'a2', sourceInFrame: 0, sourceOutFrame: 90, timelineStartFrame: 210 }, 'a2 0-90 -> 210'],
    [{ op: 'whatever' }, 'operation'],
  ])('%j reads %s', (operation, text) => {
    expect(describeReviewOperation(operation)).toBe(text);
  });
});

describe('provider resolution', () => {
  const listed = (available: readonly string[]) => ['hermes', 'claude', 'codex'].map((id) => ({ id, enabled: true, available: available.includes(id) }));
  it.each([
    ['mock', null, { id: 'codex', usable: true, none: false }],
    ['claude', null, { id: 'claude', usable: true }],
    ['claude', listed([]), { id: 'claude', usable: false, none: true }],
    ['claude', listed(['codex', 'claude']), { id: 'claude', usable: true, usableIds: ['claude', 'codex'] }],
    ['mock', listed(['codex']), { id: 'codex', label: 'Codex', usable: true }],
    ['mock', listed([]), { id: 'hermes', usable: false, none: true }],
  ] as const)('%s with %j resolves to %j', (providerId, list, want) => {
    expect(resolveAiProvider(providerId, list)).toMatchObject(want);
  });
});

const heard = (start: number, length: number): Clip => ({
  id: 'v',
  assetId: 'asset_a',
  trackId: 'a1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: 'v',
  source: 'user',
});
const windows = (voiced: readonly (readonly [number, number])[], seconds: number) =>
  Array.from({ length: seconds * 10 }, (_, i) => ({ start: i / 10, end: (i + 1) / 10, rmsDb: voiced.some(([a, b]) => i / 10 >= a && i / 10 < b) ? -20 : -70 }));
const analysis = (voiced: readonly (readonly [number, number])[], seconds: number) => ({
  windows: windows(voiced, seconds),
  peakDb: -10,
  activeRmsDb: -20,
  duration: seconds,
});
const [standard, tight] = SILENCE_PRESETS;

describe('silence ranges', () => {
  it('finds the pause between two voiced seconds of a 3 s clip, padded on both sides', () => {
    expect(
      findSilenceRanges(
        [
          {
            clip: heard(0, 90),
            analysis: analysis(
              [
                [0, 1],
                [2, 3],
              ],
              3,
            ),
          },
        ],
        30,
        standard,
      ),
    ).toEqual([[35, 55]]);
  });

  it('a 0.8 s pause passes the tight preset only', () => {
    const clips = [
      {
        clip: heard(0, 84),
        analysis: analysis(
          [
            [0, 1],
            [1.8, 2.8],
          ],
          3,
        ),
      },
    ];
    expect(findSilenceRanges(clips, 30, standard)).toEqual([]);
    expect(findSilenceRanges(clips, 30, tight)).toEqual([[33, 51]]);
  });

  it('a silence at the start of a clip is padded on its voiced side only', () => {
    expect(findSilenceRanges([{ clip: heard(0, 90), analysis: analysis([[1.5, 3]], 3) }], 30, standard)).toEqual([[0, 40]]);
  });

  it('the cut names every track and keeps the id it is given', () => {
    const command = silenceCutCommand(fixtureDocument(), { ranges: [[35, 55]], frames: 20, clipCount: 1, preset: 'standard' }, 'silence_1');
    expect(command).toEqual({ id: 'silence_1', type: 'ripple_delete_ranges', ranges: [[35, 55]], trackIds: ['v2', 'v1', 'a1', 'a2'] });
  });

  it('on the editor the cut moves the title on V2 with the picture, and a locked track refuses the whole cut', async () => {
    const preview = { ranges: [[20, 40]] as const, frames: 20, clipCount: 1, preset: 'standard' as const };
    const editor = executorFixture();
    await editor.run(silenceCutCommand(editor.document(), preview, 'silence_a'));
    expect(editor.document().clips.find((clip) => clip.id === 't1')?.timelineStartFrame).toBe(280);

    const base = fixtureDocument();
    const locked = executorFixture({ ...base, tracks: base.tracks.map((track) => (track.id === 'v2' ? { ...track, locked: true } : track)) });
    await expect(locked.run(silenceCutCommand(locked.document(), preview, 'silence_b'))).rejects.toThrow('鎖定軌道不能修改：V2。');
    expect(locked.document().clips.find((clip) => clip.id === 'c1')?.sourceOutFrame).toBe(100);
  });

  it.each([
    [45, 30, '1.50秒'],
    [2715, 30, '1分30.50秒'],
  ])('%i frames at %i fps read %s', (frames, fps, text) => {
    expect(formatFramesAsDuration(frames, fps)).toBe(text);
  });
});
