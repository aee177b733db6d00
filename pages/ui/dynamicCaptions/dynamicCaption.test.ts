import { describe, expect, it } from 'vitest';
import { placedRuns } from '../textLayout/index.ts';
import {
  activeAnimationStyle,
  applyRecipeCaption,
  captionSegmentsAt,
  captionTokens,
  dynamicCaptionRuns,
  editCaptionTiming,
  karaokeCharStyle,
  karaokeSegments,
  normalizeDynamicCaption,
  timingStatusText,
  type CaptionTiming,
} from './index.ts';

const tokens = (text: string) => captionTokens(text).map((token) => text.slice(token.start, token.end));

describe('caption tokens', () => {
  it.each<[string, readonly string[]]>([
    ['字字，world!', ['字', '字，', 'world!']],
    ["don't stop-now_ok", ["don't", 'stop-now_ok']],
    ['ひらがなカナ', ['ひ', 'ら', 'が', 'な', 'カ', 'ナ']],
    ['（你好）', ['（', '你', '好）']],
    ['  ', []],
    ['😀 hi…', ['😀', 'hi…']],
    ['。開頭', ['。', '開', '頭']],
  ])('%j', (text, want) => {
    expect(tokens(text)).toEqual(want);
  });
});

describe('normalizeDynamicCaption', () => {
  it('fills defaults and keeps fields in range', () => {
    expect(
      normalizeDynamicCaption('abc', {
        mode: 'word',
        highlightColor: ' #abcdef ',
        inactiveOpacity: 0.01,
        phraseSize: 99.4,
        animationIntensity: '55.5',
        keywords: [' a ', 'a', '', 3, 'b'],
      }),
    ).toEqual({
      mode: 'word',
      followMotion: 'off',
      followMotionAmount: 100,
      colorMode: 'custom',
      unreadColor: '#FFFFFF',
      readColor: '#ABCDEF',
      followScaleMode: 'off',
      followScale: 1.12,
      highlightColor: '#ABCDEF',
      keywordColor: '#42D1B6',
      inactiveOpacity: 0.15,
      phraseSize: 12,
      activeAnimation: 'highlight',
      animationIntensity: 56,
      keywords: ['a', 'b'],
    });
  });

  it('keeps at most 20 keywords', () => {
    const keywords = Array.from({ length: 25 }, (_, index) => `k${index}`);
    expect(normalizeDynamicCaption('x', { keywords }).keywords).toEqual(keywords.slice(0, 20));
  });

  it('cleans timings and drops them when the text changed', () => {
    const timings = [
      { startOffset: 2, endOffset: 99, startFrame: -4, endFrame: 'x' },
      { id: 't', startOffset: 3, endOffset: 3 },
      'bad',
      { id: 'u', startOffset: 0, endOffset: 1, startFrame: 5, endFrame: 2 },
    ];
    expect(normalizeDynamicCaption('abcd', { timings }).timings).toEqual([
      { id: 'caption_timing_1', startOffset: 2, endOffset: 4, startFrame: 0, endFrame: 1 },
      { id: 'u', startOffset: 0, endOffset: 1, startFrame: 5, endFrame: 6 },
    ]);
    expect(normalizeDynamicCaption('abcd', { timings, timedText: 'abc' })).not.toHaveProperty('timings');
    expect(normalizeDynamicCaption('abcd', { timings: [] })).not.toHaveProperty('timings');
  });
});

describe('captionSegmentsAt', () => {
  it('estimates a 3-and-1 caption over 40 frames as 0–30 and 30–40', () => {
    const { segments } = captionSegmentsAt('abc d', { mode: 'word' }, 0, 40);
    expect(segments.map((segment) => [segment.id, segment.text, segment.startFrame, segment.endFrame])).toEqual([
      ['dynamic_segment_1', 'abc', 0, 30],
      ['dynamic_segment_2', 'd', 30, 40],
    ]);
  });

  it('finds the active segment and its progress, clamping the frame into the clip', () => {
    expect(captionSegmentsAt('abc d', { mode: 'word' }, 15, 40)).toMatchObject({ activeSegmentId: 'dynamic_segment_1', activeProgress: 0.5 });
    expect(captionSegmentsAt('abc d', { mode: 'word' }, 500, 40)).toMatchObject({ activeSegmentId: 'dynamic_segment_2', activeProgress: 0.9 });
  });

  it('groups phrases by size and by punctuation', () => {
    const { segments } = captionSegmentsAt('一二三四五，六七', { mode: 'phrase', phraseSize: 3 }, 0, 80);
    expect(segments.map((segment) => segment.text)).toEqual(['一二三', '四五，', '六七']);
  });

  it('times tokens from overlapping word timings and uses karaoke timings as they are', () => {
    const timings = [
      { id: 'w1', startOffset: 0, endOffset: 2, startFrame: 10, endFrame: 20 },
      { id: 'w2', startOffset: 3, endOffset: 5, startFrame: 25, endFrame: 90 },
    ];
    const word = captionSegmentsAt('ab cd', { mode: 'word', timings }, 0, 60).segments;
    expect(word.map((segment) => [segment.startFrame, segment.endFrame])).toEqual([
      [10, 20],
      [25, 60],
    ]);
    const karaoke = karaokeSegments('ab cd', { mode: 'off', timings }, 60);
    expect(karaoke.map((segment) => [segment.id, segment.text, segment.endFrame])).toEqual([
      ['w1', 'ab', 20],
      ['w2', 'cd', 60],
    ]);
  });

  it('segments again when the same settings meet another text or duration', () => {
    const settings = { mode: 'word' };
    expect(captionSegmentsAt('ab cd', settings, 0, 40).segments.map((segment) => segment.text)).toEqual(['ab', 'cd']);
    expect(captionSegmentsAt('ab cd ef', settings, 0, 40).segments.map((segment) => segment.text)).toEqual(['ab', 'cd', 'ef']);
    expect(captionSegmentsAt('ab cd', settings, 0, 80).segments.map((segment) => segment.endFrame)).toEqual([40, 80]);
    expect(captionSegmentsAt('ab cd', settings, 50, 80)).toMatchObject({ activeSegmentId: 'dynamic_segment_2', activeProgress: 0.25 });
    expect(captionSegmentsAt('ab cd', settings, 10, 80).segments.map((segment) => segment.active)).toEqual([true, false]);
  });

  it('has nothing for the off mode or a blank text', () => {
    expect(captionSegmentsAt('abc', { mode: 'off' }, 0, 10)).toEqual({ activeProgress: 0, segments: [] });
    expect(captionSegmentsAt('  ', { mode: 'word' }, 0, 10)).toEqual({ activeProgress: 0, segments: [] });
  });
});

describe('dynamicCaptionRuns', () => {
  const styleAt = (text: string, runs: ReturnType<typeof dynamicCaptionRuns>, offset: number) =>
    Object.assign(
      {},
      ...placedRuns(text, runs)
        .filter((run) => run.start <= offset && offset < run.end)
        .map((run) => run.style),
    );

  it('draws the first word with the active style over the dimmed text', () => {
    const text = 'hello big world';
    const runs = dynamicCaptionRuns(text, { mode: 'word', keywords: ['WORLD'] }, 0, 90);
    expect(runs.map((run) => run.id)).toEqual(['dynamic_caption_inactive', 'dynamic_caption_keyword_1', 'dynamic_caption_active_dynamic_segment_1']);
    expect(styleAt(text, runs, 0)).toEqual({ opacity: 1, color: '#FFE45C' });
    expect(styleAt(text, runs, 6)).toEqual({ opacity: 0.5 });
    expect(styleAt(text, runs, 11)).toEqual({ opacity: 1, color: '#42D1B6', fontWeight: '900' });
  });

  it('dims inactive words but keeps the style colours in base colour mode', () => {
    const runs = dynamicCaptionRuns('ab cd ab', { mode: 'phrase', colorMode: 'base', keywords: ['ab'] }, 0, 30);
    expect(runs.map((run) => [run.startOffset, run.endOffset, run.style])).toEqual([
      [0, 8, { opacity: 0.5 }],
      [0, 2, { opacity: 1 }],
      [6, 8, { opacity: 1 }],
      [0, 8, { opacity: 1 }],
    ]);
    expect(runs[3].label).toBe('逐句節奏');
  });

  it('has no runs in karaoke, reveal or off modes', () => {
    expect([dynamicCaptionRuns('ab', { mode: 'karaoke' }, 0, 10), dynamicCaptionRuns('ab', { mode: 'reveal' }, 0, 10), dynamicCaptionRuns('ab', {}, 0, 10)]).toEqual([
      [],
      [],
      [],
    ]);
  });

  it.each<[string, number, object]>([
    ['pop', 0, { fontSize: 78, opacity: 0.35 }],
    ['pop', 1, { fontSize: 100, opacity: 1 }],
    ['bounce', 0, { fontSize: 100, baselineOffset: 0 }],
    ['slide', 0, { baselineOffset: -55, opacity: 0.25 }],
    ['slide', 0.5, { baselineOffset: 0, opacity: 1 }],
    ['highlight', 0.5, {}],
  ])('animates the active word: %s at %d', (activeAnimation, progress, want) => {
    expect(activeAnimationStyle(normalizeDynamicCaption('a', { activeAnimation, animationIntensity: 100 }), progress, 100)).toEqual(want);
  });
});

describe('karaokeCharStyle', () => {
  const sweep = (text: string, value: object, frame: number, duration: number) => {
    const paint = karaokeCharStyle(text, value, frame, duration, true)!;
    let offset = 0;
    return Array.from(text, (character) => {
      const style = paint(offset, character, {});
      offset += character.length;
      return style;
    });
  };

  it('fills two of four characters at half a segment', () => {
    const timings = [{ id: 'w', startOffset: 0, endOffset: 4, startFrame: 0, endFrame: 20 }];
    const styles = sweep('一二三四', { mode: 'karaoke', timings }, 10, 20);
    expect(styles.map((style) => style.backgroundImage)).toEqual([
      'linear-gradient(90deg, #FFE45C 0%, #FFE45C 100%, #FFFFFF 100%, #FFFFFF 100%)',
      'linear-gradient(90deg, #FFE45C 0%, #FFE45C 100%, #FFFFFF 100%, #FFFFFF 100%)',
      'linear-gradient(90deg, #FFE45C 0%, #FFE45C 0%, #FFFFFF 0%, #FFFFFF 100%)',
      'linear-gradient(90deg, #FFE45C 0%, #FFE45C 0%, #FFFFFF 0%, #FFFFFF 100%)',
    ]);
    expect(styles[0]).toMatchObject({ color: 'transparent', backgroundClip: 'text', backgroundSize: '100% 100%', backgroundRepeat: 'no-repeat' });
  });

  it('sweeps in the read colour once the segment is over, and leaves other layers uncoloured', () => {
    const value = { mode: 'karaoke', readColor: '#00ff00' };
    expect(sweep('ab cd', value, 15, 20)[0].backgroundImage).toBe('linear-gradient(90deg, #00FF00 0%, #00FF00 100%, #FFFFFF 100%, #FFFFFF 100%)');
    expect(karaokeCharStyle('ab', value, 5, 10, false)!(0, 'a', { color: 'red' })).toEqual({ color: 'red' });
    expect(karaokeCharStyle('ab', { ...value, colorMode: 'base' }, 5, 10, true)!(0, 'a', { color: 'red' })).toEqual({ color: 'red' });
  });

  it('reveals a whole segment at once from its start frame', () => {
    const value = { mode: 'reveal' };
    const before = sweep('ab cd', value, 5, 20);
    expect(before.map((style) => style.opacity)).toEqual([undefined, undefined, undefined, 0, 0]);
    expect(sweep('ab cd', value, 10, 20).map((style) => style.opacity)).toEqual([undefined, undefined, undefined, undefined, undefined]);
  });

  it('lifts and scales the character being spoken', () => {
    const value = { mode: 'karaoke', followMotion: 'lift', followScaleMode: 'active', followScale: 1.5, colorMode: 'base' };
    // One 4-character segment over 40 frames: the second character is spoken in frames 10..20.
    const style = karaokeCharStyle('abcd', value, 15, 40, true)!(1, 'b', { transform: 'rotate(2deg)' });
    expect(style).toEqual({ display: 'inline-block', transformOrigin: '50% 80%', transform: 'translateY(-0.22em) rotate(2deg) scale(1.5)' });
    const waiting = karaokeCharStyle('abcd', value, 15, 40, true)!(3, 'd', {});
    expect(waiting).toEqual({ display: 'inline-block', transformOrigin: '50% 80%', transform: 'scale(1)' });
  });

  it('is absent outside karaoke and reveal', () => {
    expect(karaokeCharStyle('ab', { mode: 'word' }, 0, 10, true)).toBeUndefined();
  });
});

describe('timings', () => {
  const timings: CaptionTiming[] = [
    { id: 'a', startOffset: 0, endOffset: 1, startFrame: 0, endFrame: 10 },
    { id: 'b', startOffset: 1, endOffset: 2, startFrame: 12, endFrame: 20 },
    { id: 'c', startOffset: 2, endOffset: 3, startFrame: 25, endFrame: 30 },
  ];

  it.each<[string, number, 'move' | 'start' | 'end', number, readonly [number, number]]>([
    ['a move stops at the next timing', 1, 'move', 10, [17, 25]],
    ['a move stops at the previous timing', 1, 'move', -5.6, [10, 18]],
    ['a start past the end stops one frame before it', 1, 'start', 50, [19, 20]],
    ['an end stops one frame after the start', 2, 'end', -50, [25, 26]],
    ['the last end stops at the clip end', 2, 'end', 50, [25, 40]],
  ])('%s', (_name, index, handle, delta, [start, end]) => {
    const edited = editCaptionTiming(timings, index, handle, delta, 40);
    expect([edited[index].startFrame, edited[index].endFrame]).toEqual([start, end]);
    expect(edited.filter((_, position) => position !== index)).toEqual(timings.filter((_, position) => position !== index));
  });

  it('says where timing comes from', () => {
    const timed = { timings: [{ startOffset: 0, endOffset: 1, startFrame: 0, endFrame: 5 }] };
    expect([
      timingStatusText('ab', { ...timed, timedText: 'xy' }),
      timingStatusText('ab', { ...timed, timingSource: 'asr' }),
      timingStatusText('ab', timed),
      timingStatusText('ab', {}),
    ]).toEqual(['文字已修改，請重新校正時間', '使用聽打對齊時間，請聽音確認', '使用已校正的字詞時間', '估算節奏，尚未對齊聲音']);
  });

  it('keeps the clip timings when a recipe applies its caption settings', () => {
    const existing = { mode: 'word', timings: [{ id: 't', startOffset: 0, endOffset: 2, startFrame: 0, endFrame: 9 }], timedText: 'ab', timingSource: 'asr' };
    const applied = applyRecipeCaption('ab', existing, { mode: 'karaoke', highlightColor: '#112233', timings: [] });
    expect(applied).toMatchObject({ mode: 'karaoke', highlightColor: '#112233', timingSource: 'asr', timedText: 'ab' });
    expect(applied.timings).toEqual(existing.timings);
  });
});
