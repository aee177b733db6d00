import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import type { TextStyle } from '../../model/text/textStyle.ts';
import { normalizeProjectDocument } from '../../model/document.ts';
import { AFTER_EFFECTS_SKIP, buildAfterEffectsSyncPlan, fontFamilyNames } from './afterEffectsSyncPlan.ts';
import { buildPremiereSyncPlan, PREMIERE_SKIP, srtFileNameOf } from './premiereSyncPlan.ts';
import { mediaFilePath } from './planParts.ts';

const asset = (id: string, type: string, extra: Partial<Asset> = {}): Asset => ({
  id,
  type,
  name: `${id}.file`,
  path: `/media/${id}`,
  fps: 30,
  durationFrames: 900,
  ...extra,
});
const clip = (id: string, assetId: string, trackId: string, start: number, length: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: '',
  source: 'user',
  ...extra,
});

function project(assets: readonly Asset[], clips: readonly Clip[], extra: Record<string, unknown> = {}) {
  return { ...normalizeProjectDocument({ id: 'p1', name: '旅行', fps: 30 }), assets, clips, ...extra };
}

describe('Premiere sync plan', () => {
  it("sends a v1 video's own sound to the next free audio index when music holds a1, and the titles as SRT", () => {
    const plan = buildPremiereSyncPlan(
      project(
        [asset('cam', 'video', { audioStreams: 1 }), asset('song', 'audio'), asset('txt', 'subtitle')],
        [
          clip('video', 'cam', 'v1', 0, 90, { audio: { volume: 0.5 } }),
          clip('music', 'song', 'a1', 30, 120),
          clip('title', 'txt', 'v2', 0, 30, { text: '你好' }),
          clip('blank', 'txt', 'v2', 40, 30, { text: '  ' }),
          clip('off', 'cam', 'v1', 200, 30, { disabled: true }),
        ],
        { styleGuide: { ...normalizeProjectDocument({}).styleGuide, aspectRatio: 'custom', canvasSize: { width: 1920, height: 1080 } } },
      ),
      { revision: 'r7' },
    );
    expect(plan.clips.map(({ id, videoTrack, audioTrack, volume }) => ({ id, videoTrack, audioTrack, volume }))).toEqual([
      { id: 'video', videoTrack: 0, audioTrack: 1, volume: 0.5 },
      { id: 'music', videoTrack: -1, audioTrack: 0, volume: 1 },
    ]);
    expect(plan).toMatchObject({
      schema: 1,
      revision: 'r7',
      projectId: 'p1',
      sequenceName: '柯維迅裁｜旅行',
      fps: 30,
      width: 1920,
      height: 1080,
      durationFrames: 150,
      videoTrackCount: 1,
      audioTrackCount: 2,
      srt: '1\n00:00:00,000 --> 00:00:01,000\n你好',
      srtFileName: '旅行.srt',
      skipped: [],
    });
    expect(plan.clips[0]).toMatchObject({ path: '/media/cam', mediaKind: 'video', timelineDurationFrames: 90, sourceFps: 30, speed: 1, label: 'cam.file' });
  });

  it('skips what Premiere cannot read, with the reason, and counts clips whose effects stay behind', () => {
    const plan = buildPremiereSyncPlan(
      project(
        [
          asset('solid', 'generated', { generatedKind: 'solid', path: 'generated:solid' }),
          asset('nest', 'video', { nestedSequenceId: 'seq_2' }),
          asset('cam', 'video'),
          asset('web', 'video', { path: 'https://x/y.mp4' }),
        ],
        [
          clip('s', 'solid', 'v1', 0, 30, { label: '紅底' }),
          clip('n', 'nest', 'v1', 30, 30),
          clip('gone', 'nothing', 'v1', 60, 30),
          clip('w', 'web', 'v1', 90, 30),
          clip('t', 'cam', 'x9', 120, 30),
          clip('fx', 'cam', 'v2', 150, 30, { transform: { scale: 1.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }, speed: 9 }),
        ],
      ),
      { now: () => 1234 },
    );
    expect(plan.skipped).toEqual([
      { label: '紅底', reason: PREMIERE_SKIP.notMedia },
      { label: 'nest.file', reason: PREMIERE_SKIP.nested },
      { label: 'gone', reason: PREMIERE_SKIP.missingAsset },
      { label: 'web.file', reason: PREMIERE_SKIP.notMedia },
      { label: 'cam.file', reason: '軌道 x9 沒有對應' },
      { label: '1 個片段', reason: PREMIERE_SKIP.effects },
    ]);
    expect(plan.revision).toBe('1234');
    expect(plan.clips.map((entry) => [entry.id, entry.videoTrack, entry.speed])).toEqual([['fx', 1, 4]]);
    expect(plan.videoTrackCount).toBe(2);
  });

  it('gives a project of one solid no entries and no SRT, with the solid listed as skipped', () => {
    const plan = buildPremiereSyncPlan(project([asset('solid', 'generated', { path: '' })], [clip('s', 'solid', 'v1', 0, 30)], { name: '  ', fps: 0 }));
    expect(plan).toMatchObject({ clips: [], srt: '', sequenceName: '柯維迅裁｜未命名專案', fps: 30, durationFrames: 0, videoTrackCount: 1, audioTrackCount: 1 });
    expect(plan.skipped).toEqual([{ label: 'solid.file', reason: PREMIERE_SKIP.notMedia }]);
  });

  it.each([
    ['a/b:c', 'a_b_c.srt'],
    [' 片\\名*?"<>|\u0007 ', '片_名_______.srt'],
    ['   ', '柯維迅裁.srt'],
  ])('names the SRT of %j %s', (name, file) => {
    expect(srtFileNameOf(name)).toBe(file);
  });

  it.each([
    [{ path: ' /abs/a.mp4 ' }, '/proj/', '/abs/a.mp4'],
    [{ path: './media/a.mp4' }, '/proj//', '/proj/media/a.mp4'],
    [{ path: '', sourcePath: 'media/b.mov' }, '/proj', '/proj/media/b.mov'],
    [{ path: 'media/b.mov' }, undefined, undefined],
    [{ path: 'file:///abs/a.mp4' }, '/proj', undefined],
  ])('finds the file of %j in %s', (paths, root, file) => {
    expect(mediaFilePath(asset('a', 'video', paths), root)).toBe(file);
  });
});

describe('After Effects sync plan', () => {
  // Stored styles as they may arrive, partial and loosely typed: the plan reads them defensively.
  const style = (extra: Record<string, unknown>) =>
    ({ fontFamily: '"Noto Sans TC", Inter, ui-sans-serif, BlinkMacSystemFont, sans-serif', ...extra }) as unknown as TextStyle;

  it('orders layers sound first, then by track, start and id, and reads sound only where it is not linked elsewhere', () => {
    const plan = buildAfterEffectsSyncPlan(
      project(
        [asset('cam', 'video', { audioStreams: 2 }), asset('song', 'audio'), asset('txt', 'subtitle')],
        [
          clip('v2title', 'txt', 'v2', 0, 30, { text: '片頭標題文字片頭標題文字片頭標題文字片頭標題', colorLabel: 'purple' }),
          clip('b', 'cam', 'v1', 10, 30, { linkGroupId: 'g1' }),
          clip('a', 'cam', 'v1', 10, 30),
          clip('sound', 'cam', 'a1', 10, 30, { linkGroupId: 'g1', audio: { volume: -2 } }),
          clip('music', 'song', 'a2', 0, 60, { colorLabel: 'orange' }),
          clip('muted', 'cam', 'v1', 0, 5, { audioDetached: true }),
        ],
        { name: 'AE\u0001案' },
      ),
    );
    expect(plan.layers.map((layer) => layer.id)).toEqual(['sound', 'music', 'muted', 'a', 'b', 'v2title']);
    expect(plan.layers.map((layer) => (layer.kind === 'media' ? [layer.mediaKind, layer.audioEnabled] : [layer.kind]))).toEqual([
      ['audio', true],
      ['audio', true],
      ['video', false],
      ['video', true],
      ['video', false],
      ['text'],
    ]);
    expect(plan.layers[0]).toMatchObject({ volume: 0 });
    expect(plan.layers[1]).toMatchObject({ labelColor: 11 });
    expect(plan.layers[5]).toMatchObject({ labelColor: 10, label: '片頭標題文字片頭標題文字片頭標題文字片頭' });
    expect(plan).toMatchObject({ compBaseName: '柯維迅裁｜AE 案', durationFrames: 60, skipped: [] });
  });

  it('carries a text style as font names, weight, colour, the widest visible outline and the opacity', () => {
    const strokes = [
      { id: 's1', enabled: true, color: '#111111', width: 6, opacity: 1, order: 1 },
      { id: 's2', enabled: true, color: '#222222', width: 6, opacity: 0.5, order: 0 },
      { id: 's3', enabled: true, color: '#333333', width: 20, opacity: 1, order: 2 },
      { id: 's4', enabled: false, color: '#444444', width: 30, opacity: 1, order: 3 },
    ];
    const plan = buildAfterEffectsSyncPlan(
      project(
        [asset('txt', 'subtitle')],
        [
          clip('t1', 'txt', 'v1', 0, 30, {
            text: '字',
            label: '標',
            textStyle: style({
              fontWeight: 'bold',
              fontStyle: 'italic',
              strokes,
              hiddenEffects: ['stroke:s3'],
              gradient: { enabled: true, colors: ['#ff0000', '#00ff00'] },
              opacity: 0.5,
              anchorX: 'right',
            }),
            transform: { scale: 2, xPercent: 10, yPercent: -5, rotation: 15, opacity: 0.8 },
          }),
          clip('t2', 'txt', 'v1', 30, 30, { text: '無框', textStyle: style({ strokes: [], color: '#abcdef' }) }),
          clip('t3', 'txt', 'v1', 60, 30, { text: '預設' }),
        ],
      ),
    );
    const [first, second, third] = plan.layers;
    expect(first).toMatchObject({
      kind: 'text',
      label: '標',
      fontFamilies: ['Noto Sans TC', 'Inter'],
      fontWeight: 400,
      italic: true,
      color: '#ff0000',
      anchorX: 'right',
      stroke: { color: '#222222', width: 6, opacity: 0.5 },
      transform: { scale: 2, xPercent: 10, yPercent: -5, rotation: 15, opacity: 0.4 },
    });
    expect(second).toMatchObject({ color: '#abcdef', stroke: null });
    expect(third).toMatchObject({
      label: '預設',
      fontFamilies: ['Inter'],
      fontWeight: 800,
      fontSize: 200,
      color: '#ffffff',
      align: 'center',
      anchorX: 'center',
      xPercent: 50,
      yPercent: 82,
      widthPercent: 82,
      letterSpacing: 0,
      lineHeight: 1.18,
      stroke: { color: '#000000', width: 4, opacity: 0.78 },
      transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
    });
  });

  it.each([
    [undefined, 800],
    ['600', 600],
    [' 300 ', 300],
    [700, 700],
    ['bold', 400],
    ['', 400],
    ['  ', 400],
    [true, 400],
    [Number.NaN, 400],
  ])('sends the font weight %j as %d', (weight, expected) => {
    const textStyle = style(weight === undefined ? {} : { fontWeight: weight });
    const plan = buildAfterEffectsSyncPlan(project([asset('txt', 'subtitle')], [clip('t1', 'txt', 'v1', 0, 30, { text: '字', textStyle })]));
    expect(plan.layers[0]).toMatchObject({ kind: 'text', fontWeight: expected });
  });

  it('skips what it cannot carry and counts the clips whose motion stays behind', () => {
    const plan = buildAfterEffectsSyncPlan(
      project(
        [asset('solid', 'generated', { path: 'generated:solid' }), asset('nest', 'video', { nestedSequenceId: 's2' }), asset('cam', 'video'), asset('txt', 'subtitle')],
        [
          clip('s', 'solid', 'v1', 0, 30),
          clip('n', 'nest', 'v1', 0, 30),
          clip('gone', 'none', 'v1', 0, 30),
          clip('odd', 'cam', 'm1', 0, 30),
          clip('blank', 'txt', 'v2', 0, 30, { text: ' ' }),
          clip('kf', 'cam', 'v1', 40, 30, { motion: [{ frame: 0, property: 'scale', value: 2, easing: 'linear' }] as unknown as Clip['motion'] }),
          clip('anim', 'txt', 'v2', 40, 30, { text: '動', clipAnimation: { enter: { kind: 'fade' } } as unknown as Clip['clipAnimation'] }),
        ],
      ),
    );
    expect(plan.skipped).toEqual([
      { label: 'solid.file', reason: AFTER_EFFECTS_SKIP.notMedia },
      { label: 'nest.file', reason: AFTER_EFFECTS_SKIP.nested },
      { label: 'gone', reason: AFTER_EFFECTS_SKIP.missingAsset },
      { label: 'cam.file', reason: '軌道 m1 沒有對應' },
      { label: '2 個片段', reason: AFTER_EFFECTS_SKIP.motion },
    ]);
    expect(plan.layers.map((layer) => layer.id)).toEqual(['kf', 'anim']);
  });

  it.each([
    ['Inter, system-ui, sans-serif', ['Inter']],
    ["'PingFang TC' , -apple-system, ui-rounded, Emoji, monospace", ['PingFang TC']],
    ['serif', []],
  ])('reads the font names of %s', (list, names) => {
    expect(fontFamilyNames(list)).toEqual(names);
  });
});
