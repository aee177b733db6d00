// The strict reading of agent requests: ranges refused rather than clamped (a few style offsets
// excepted), empty patches refused, conflicting range fields refused, keyframe rows merged by offset.
import { describe, expect, it } from 'vitest';
import { fixtureDocument } from '../executorFixture.ts';
import { applyClipPatch, parseClipPatch } from './clipPatch.ts';
import { addTextClip } from './placements.ts';
import { parseRippleRanges, setClipKeyframes, snapMovesToEditPoints } from './requests.ts';
import { parseClipProperties, resolveSourceRange } from './sourceRange.ts';
import { normalizeAgentAiConnection, normalizeTranscriptionSettings } from './settingsRecords.ts';
import { transcriptionModelOptions } from '../../../../project/ui/model/settings.ts';

describe('clip patches', () => {
  it.each([
    [{ transform: { scale: 12 } }, 'transform.scale 必須在 0.25 到 10 之間。'],
    [{ transform: {} }, 'patch 沒有可套用的欄位。'],
    [{ text: '  ' }, 'text 不能是空白。'],
    [{ transform: { opacity: 'x' } }, 'transform.opacity 必須是數字。'],
    [{ audio: { channelMode: 'mono' } }, '不支援的聲道填軌模式：mono'],
    [{ textStyle: { strokes: [{ width: 500 }] } }, 'textStyle.strokes[0].width 必須在 0 到 300 之間。'],
    [{ textStyle: { fontWeight: '500' } }, '不支援的字重：500'],
    [{ textStyle: { bevel: { shininess: 0 } } }, 'textStyle.bevel.shininess 必須在 1 到 128 之間。'],
    [{ trackMatte: { sourceClipId: 'c1', channel: 'rgb' } }, 'trackMatte.channel 必須是 alpha 或 luma。'],
    [{ transition: { type: 'nope', durationFrames: 'x' } }, "transition 必須是 { type: 'dissolve' | 'dipToBlack' | 'dipToWhite', durationFrames: number } 或 null。"],
  ])('%j is refused', (patch, message) => {
    expect(() => parseClipPatch(patch)).toThrow(message);
  });

  it('clamps stroke offsets instead of refusing them, and a text names a clip without a label', () => {
    const patch = parseClipPatch({ text: 'Hello', textStyle: { strokes: [{ offsetX: 500, width: 3 }] } });
    expect((patch.textStyle as { strokes: { offsetX: number }[] }).strokes[0].offsetX).toBe(200);
    const clip = applyClipPatch(fixtureDocument().clips[4], patch);
    expect(clip.label).toBe('Hello');
    expect(applyClipPatch(clip, { trackMatte: null, speed: 2 })).not.toHaveProperty('trackMatte');
  });

  // Each row: the style given, the key read back, and what the shared text-style rules make of it
  // (unknown keys such as "junk" never reach the document).
  it.each([
    ['callout', { callout: { enabled: true, shape: 'cloud-ish', position: 500 } }, { shape: 'speech', position: 90 }],
    ['decorations', { decorations: 'nope' }, []],
    ['goldDust', { goldDust: { amount: 900, color: 'red' } }, { amount: 100, color: '#ffd36a', enabled: true }],
    ['paintOrder', { paintOrder: ['fill', 'fill', '', 'stroke_1', 7] }, ['fill', 'stroke_1']],
    ['glyphShape', { fontSize: 40, glyphShape: { widthPercent: 100, heightPercent: 100 } }, undefined],
    ['mediaFill', { mediaFill: { offsetXPercent: 500, fit: 'zoom', junk: 1 } }, { offsetXPercent: 100, fit: 'cover' }],
    ['lighting', { lighting: {} }, { enabled: true }],
    ['glow', { glow: { enabled: true, colors: ['#ff0000', '#00ff00'], stops: [80, 10], junk: 1 } }, { color: '#00FF00', stops: [80, 10] }],
    ['glow', { glow: { colorEnd: ' #123456 ' } }, { colorEnd: '#123456', color: '#ffffff', opacity: 0.5 }],
    [
      'strokes',
      { strokes: [{ hollow: true, followFill: true, gradient: { colors: ['#fff', '#000'] }, junk: 1 }] },
      [{ hollow: true, followFill: true, gradient: { colors: ['#fff', '#000'] } }],
    ],
    ['shadow', { shadow: { intensity: 3 } }, { intensity: 3, y: 3 }],
    ['gradient', { gradient: { colors: ['#fff', '#000'], type: 'radial', centerX: 20, stops: [0, 100] } }, { type: 'radial', centerX: 20, stops: [0, 100] }],
    [
      'bevel',
      { bevel: { style: 'weird', profile: 'cove', technique: 'chisel', shininess: 64, target: 'fill', junk: 1 } },
      { enabled: false, depth: 2, highlightColor: '#ffffff', profile: 'cove', technique: 'chisel', shininess: 64, target: 'fill' },
    ],
    ['innerShadow', { innerShadow: { enabled: true, junk: 1 } }, { enabled: true, color: '#000000', blur: 8 }],
  ])('%s is read by the shared text-style rules', (key, textStyle, want) => {
    const style = parseClipPatch({ textStyle }).textStyle as Record<string, unknown>;
    if (want === undefined) expect(style[key]).toBeUndefined();
    else expect(style[key]).toMatchObject(want);
    expect(JSON.stringify(style)).not.toContain('junk');
  });

  it('reads text graphic layers by their own rules and refuses a list with none left', () => {
    const patch = parseClipPatch({ textGraphicLayers: [{ id: 'a b', name: 'Top', text: 'Hi' }, 'x'] });
    const layers = patch.textGraphicLayers as { id: string; style: { fontSize: number } }[];
    expect(layers.map((layer) => layer.id)).toEqual(['a-b']);
    expect(layers[0].style.fontSize).toBe(200);
    expect(() => parseClipPatch({ textGraphicLayers: ['x', 3] })).toThrow('textGraphicLayers 必須包含至少一個有效文字層，或使用 null 清除。');
    expect(parseClipPatch({ textGraphicLayers: null }).textGraphicLayers).toBeNull();
  });
});

describe('source ranges and properties', () => {
  it('refuses conflicting fields with the request prefix', () => {
    expect(() => parseClipProperties({ sourceOutFrame: 50, durationFrames: 10 })).toThrow('properties: durationFrames 不能和 sourceOutFrame 或 trimEndFrame 同時設定。');
    expect(() => parseClipProperties({})).toThrow('properties 沒有可套用的欄位。');
    expect(() => parseClipProperties({ blendMode: 'glow' })).toThrow(/^不支援的混合模式：glow（可用：normal、screen/);
  });

  it.each([
    [{ durationFrames: 20 }, { sourceInFrame: 30, sourceOutFrame: 50 }],
    [
      { sourceInFrame: 10, trimEndFrame: 5 },
      { sourceInFrame: 10, sourceOutFrame: 95 },
    ],
    [{}, { sourceInFrame: 30, sourceOutFrame: 60 }],
  ])('%j resolves against a 100-frame asset', (fields, want) => {
    expect(resolveSourceRange(100, fields, 'p', { sourceInFrame: 30, sourceOutFrame: 60 })).toEqual(want);
  });

  it('refuses a range past the asset or of no length', () => {
    expect(() => resolveSourceRange(100, { sourceOutFrame: 120 }, 'insert_source_at')).toThrow('insert_source_at: sourceOutFrame 超過素材長度 100。');
    expect(() => resolveSourceRange(100, { sourceInFrame: 100 }, 'p')).toThrow('p: source range 必須有正長度。');
  });
});

describe('keyframes, ranges and snapping', () => {
  it('keeps the last row of one offset, and an empty list clears only the property', () => {
    const document = fixtureDocument();
    const c1 = document.clips[0];
    const withOpacity = setClipKeyframes(
      document,
      c1,
      'opacity',
      [
        [0, 0.5],
        [0, 1],
        [10, 0.2],
      ],
      7,
    );
    expect(withOpacity.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.transform?.opacity])).toEqual([
      [0, 1],
      [10, 0.2],
    ]);
    const withScale = setClipKeyframes(document, withOpacity, 'scale', [[10, 2, 4]], 8);
    const cleared = setClipKeyframes(document, withScale, 'opacity', [], 9);
    expect(cleared.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.transform])).toEqual([[10, { scale: 3 }]]);
    expect(() => setClipKeyframes(document, c1, 'scale', [[0, 2, 'linear']], 1)).toThrow('keyframes[0].scale 必須是數字。');
    expect(() => setClipKeyframes(document, document.clips[1], 'opacity', [[0, 1]], 1)).toThrow('transform patch requires a visual clip: c1a');
  });

  it('reads ranges as pairs or records', () => {
    expect(parseRippleRanges([[1.4, 9.6], { startFrame: -5, endFrame: 3 }])).toEqual([
      { startFrame: 1, endFrame: 10 },
      { startFrame: 0, endFrame: 3 },
    ]);
    expect(() => parseRippleRanges([])).toThrow('ripple_delete_ranges 需要至少一個 range。');
    expect(() => parseRippleRanges([['a', 3]])).toThrow('ripple_delete_ranges range 0 不是有效 frame。');
  });

  it('snaps a move within the threshold only', () => {
    const { clips } = fixtureDocument();
    const snapped = (threshold: number) => snapMovesToEditPoints(clips, [{ clipId: 't1', toFrame: 97 }], 0, threshold)[0].toFrame;
    expect(snapped(5)).toBe(100);
    expect(snapped(2)).toBe(97);
  });
});

describe('text clips', () => {
  it('goes to the next free picture track when the default one is busy, else to a new video track', () => {
    const document = fixtureDocument();
    // v1 is the default text track here, and busy at 0–90; v2 is free there.
    expect(addTextClip(document, { text: 'Hello' }, 1).clip).toMatchObject({ trackId: 'v2', label: 'Hello', sourceOutFrame: 90 });
    const busy = { ...document, clips: [...document.clips, { ...document.clips[4], id: 't0', timelineStartFrame: 0 }] };
    const made = addTextClip(busy, { text: 'Hi', label: '  ' }, 1);
    expect(made.clip.trackId).toBe('v3');
    expect(made.project.tracks.map((track) => track.id)).toContain('v3');
    expect(() => addTextClip(document, { text: 'x', trackId: 'a1' }, 1)).toThrow('文字 clip 不能放在音訊軌。');
  });
});

describe('settings records', () => {
  it.each([
    ['sensevoice_small', ['int8']],
    ['qwen3_asr_tool', ['1', '2']],
    ['local_whisper', ['tiny', 'base', 'small', 'medium', 'large-v3', 'large-v3-turbo']],
    ['anything', ['tiny', 'base', 'small', 'medium', 'large-v3', 'large-v3-turbo']],
  ])('%s offers its own models', (providerId, values) => {
    const options = transcriptionModelOptions(providerId);
    expect(options.map((option) => option.value)).toEqual(values);
    for (const option of options) expect(option.label.trim() && option.hint.trim()).toBeTruthy();
  });

  it('takes the provider defaults and refuses ids that only an object prototype knows', () => {
    expect(normalizeTranscriptionSettings({ providerId: 'qwen3_asr_tool', model: ' 2 ', toolPath: '/bin/sh' })).toEqual({
      providerId: 'qwen3_asr_tool',
      providerName: '阿里巴巴 Qwen3-ASR 工具',
      model: '2',
      language: 'zh',
    });
    for (const providerId of ['constructor', 'toString', '__proto__']) {
      expect(() => normalizeTranscriptionSettings({ providerId })).toThrow('聽打 provider 只支援 local_whisper、qwen3_asr_tool、sensevoice_small。');
      expect(() => normalizeAgentAiConnection({ providerId }, 0)).toThrow('AI provider 只支援 codex、claude、hermes、mock、openai、local。');
    }
  });
});
