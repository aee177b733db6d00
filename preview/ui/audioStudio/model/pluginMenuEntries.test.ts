import { expect, it } from 'vitest';
import type { NativePluginEntry } from '../../plugins/model/nativeEffects.ts';
import { audioMenuRequest, nextPluginMenuSeq, pluginMenuEntries } from './pluginMenuEntries.ts';

const native = (id: string, name: string, extra: Partial<NativePluginEntry> = {}): NativePluginEntry => ({
  id,
  name,
  ok: true,
  groups: [],
  params: [],
  presets: [],
  ...extra,
});
const exec = (manifest: unknown, available = true) => ({ manifest, dir: '/p', available, error: null, revision: null, shader: false });

it('lists picture effects, the sound studio and its tools, then transitions by order and name', () => {
  const entries = pluginMenuEntries({
    nativeEffects: [native('glow', '光暈'), native('old', '舊效果', { retired: true }), native('broken', '壞掉', { ok: false })],
    execPlugins: [exec({ id: 'glow', name: '另一個光暈' }), exec({ id: 'grain' }), exec({ id: 'off', name: '停用' }, false), exec(null)],
    transitions: [native('wipe', 'Wipe', { order: 6 }), native('bad', '壞', { ok: false }), native('zoom', '縮放'), native('fade', 'Fade', { order: 6 })],
  });
  expect(entries).toEqual([
    ['person-cutout', '人物去背', '畫面效果'],
    ['native:glow', '光暈', '畫面效果'],
    ['grain', 'grain', '畫面效果'],
    ['korvel.audio.studio', '聲音整理（全部聲音工具）', '聲音'],
    ['audio:korvel.audio.voice', '人聲清楚', '聲音'],
    ['audio:korvel.audio.level', '音量一致', '聲音'],
    ['audio:korvel.audio.duck', '配樂退後', '聲音'],
    ['audio:korvel.audio.tone', '等化／壓縮', '聲音'],
    ['audio:korvel.audio.fx', '聲音效果', '聲音'],
    ['audio:korvel.audio.stems', '人聲分離', '聲音'],
    ['audio:korvel.audio.denoise', '說話降噪', '聲音'],
    ['transition:fade', 'Fade', '轉場'],
    ['transition:wipe', 'Wipe', '轉場'],
    ['transition:zoom', '縮放', '轉場'],
  ]);
});

it('numbers lists upward even within one millisecond, and reads which sound tool an entry opens', () => {
  const first = nextPluginMenuSeq(1000);
  expect(nextPluginMenuSeq(1000)).toBe(first + 1);
  expect(nextPluginMenuSeq(2000)).toBe(2_000_000);
  expect([audioMenuRequest('korvel.audio.studio'), audioMenuRequest('audio:korvel.audio.duck'), audioMenuRequest('native:glow')]).toEqual([
    {},
    { pluginId: 'korvel.audio.duck' },
    undefined,
  ]);
});
