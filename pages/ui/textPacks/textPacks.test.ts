import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { builtInTextPacks } from './builtInTextPacks.ts';
import { FONT_ALIASES } from './fontAliases.ts';
import { normalizeTextPack, textPackFeatureChips, type TextPack } from './textPack.ts';
import { applyTextPackToClip, planTextPackApply } from './textPackApply.ts';
import { checkTextPackFonts, parseFontFamilyList, replaceTextPackFonts, textPackFontOptions } from './textPackFonts.ts';
import { emptyTextPackLibrary, normalizeTextPackLibrary, planTextPackInstall, storedTextPackLibrary } from './textPackLibrary.ts';

const raw = (extra: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  id: 'p1',
  name: 'Pack',
  payload: { style: { color: '#ff0000', fontFamily: 'Foo Sans, sans-serif' } },
  ...extra,
});
const errorOf = (run: () => unknown) => {
  try {
    run();
  } catch (error) {
    return (error as Error).message;
  }
  return '';
};

describe('the text pack record', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['a schema version given as text', { schemaVersion: '1' }, '這個 Text Pack 版本尚不支援。'],
    ['no payload', { payload: [] }, 'Text Pack 缺少 payload。'],
    ['a blank name', { name: '  ' }, 'Text Pack 缺少名稱。'],
    ['a built-in id', { id: 'korvel-pack-brand-impact' }, '匯入檔不可冒用內建 Text Pack 識別碼。'],
    ['an id of symbols only', { id: '!!' }, 'Text Pack 識別碼無效。'],
  ])('refuses %s', (_name, change, message) => {
    expect(errorOf(() => normalizeTextPack(raw(change)))).toBe(message);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['a spaced id', { id: ' My Pack!! ' }, 'user-text-pack-My-Pack'],
    ['an English name', { id: '', name: 'Summer Title' }, 'user-text-pack-summer-title'],
    ['a mixed name', { id: '', name: '夏日 Vlog' }, 'user-text-pack---vlog'],
  ])('gives %s its id', (_name, change, id) => {
    expect(normalizeTextPack(raw(change)).id).toBe(id);
  });

  it('gives two all-Chinese names without ids two ids', () => {
    const a = normalizeTextPack(raw({ id: '', name: '柯維片頭' })).id;
    const b = normalizeTextPack(raw({ id: '', name: '柯維片尾' })).id;
    expect(a).toMatch(/^user-text-pack-[a-z0-9]+$/);
    expect(a).not.toBe(b);
    expect(normalizeTextPack(raw({ id: '', name: '柯維片頭' })).id).toBe(a);
  });

  it('cleans catalogue data and accepts only plain colours and colour gradients for the card', () => {
    const pack = normalizeTextPack(
      raw({
        version: '2.0',
        designCanvas: { width: 100, height: 'x' },
        editableDomains: [],
        preview: { accent: 'red;', background: 'u\\72l(x)' },
        tags: [' a ', 'a', '', 7],
      }),
    );
    expect(pack).toMatchObject({ version: '1.0.0', designCanvas: { width: 320, height: 2160 }, editableDomains: [], tags: ['a'], dependencies: { fonts: ['Foo Sans'] } });
    expect(pack.preview).toEqual({ sampleText: 'Pack', accent: '#ff0000', background: 'linear-gradient(135deg, #091117, #ff000033)' });
    expect(normalizeTextPack(raw()).editableDomains).toEqual(['content', 'colors']);
    for (const background of ['image-set("https://x/a.png" 1x)', 'url (x)', 'linear-gradient(red, u\\72l(x))', 'linear-gradient(red, blue); color: red']) {
      expect(normalizeTextPack(raw({ preview: { background } })).preview.background).toMatch(/^linear-gradient\(135deg, #091117/);
    }
    const gradient = 'radial-gradient(circle at 50% 20%, #16365c, #050813 70%)';
    expect(normalizeTextPack(raw({ preview: { background: gradient } })).preview.background).toBe(gradient);
  });

  it('sums up a pack without a summary by what it brings', () => {
    const pack = normalizeTextPack(raw({ payload: { style: {}, graphicLayers: [{ id: 'l', text: 'x' }], dynamicCaption: { mode: 'word' } } }));
    expect(pack.summary).toEqual(['文字樣式', '進退場', '2 層組合文字', '動態字幕']);
    expect(textPackFeatureChips(pack)).toEqual(pack.summary);
  });

  it('ships six built-in packs that match the golden', () => {
    const packs = builtInTextPacks();
    expect(packs.map((pack) => pack.id)).toEqual([
      'korvel-pack-brand-impact',
      'korvel-pack-caption-word',
      'korvel-pack-caption-yellow-beat',
      'korvel-pack-title-neon',
      'korvel-pack-story-documentary',
      'korvel-pack-alert-news',
    ]);
    const golden: unknown = JSON.parse(readFileSync(new URL('./__golden__/builtInTextPacks.json', import.meta.url), 'utf8'));
    expect(JSON.parse(JSON.stringify(packs))).toEqual(golden);
  });
});

describe('installing into My Packs', () => {
  const user = (id: string, name = id, extra: Record<string, unknown> = {}) => normalizeTextPack(raw({ id, name, ...extra }));

  it('plans add, duplicate and replace, and stops at 100 packs', () => {
    const poster = { kind: 'poster', cacheKey: 'user-text-pack-a/poster.png', mimeType: 'image/png', byteLength: 10, fileName: 'p.png' };
    const library = { schemaVersion: 1 as const, packs: [user('a', 'A', { preview: { assets: { poster } } }), user('b', 'B')] };
    expect(planTextPackInstall(library, library.packs[1]).action).toBe('duplicate');
    const replaced = planTextPackInstall(library, raw({ id: 'a', name: 'A', tags: ['new'] }));
    expect(replaced.action).toBe('replace');
    expect(replaced.nextLibrary.packs.map((pack) => pack.id)).toEqual(['user-text-pack-a', 'user-text-pack-b']);
    expect(replaced.pack.preview.assets?.poster?.cacheKey).toBe('user-text-pack-a/poster.png');
    const added = planTextPackInstall(library, raw({ id: 'c', name: 'A' }));
    expect([added.action, added.pack.name]).toEqual(['add', 'A (2)']);
    const full = { schemaVersion: 1 as const, packs: Array.from({ length: 100 }, (_, i) => user(`p${i}`)) };
    expect(errorOf(() => planTextPackInstall(full, raw({ id: 'new' })))).toBe('My Packs 最多安裝 100 組。');
    expect(planTextPackInstall(full, raw({ id: 'p3', name: 'renamed' })).action).toBe('replace');
  });

  it('keeps entries it cannot read and writes them back as they were', () => {
    const unreadable = { schemaVersion: 2, id: 'future', name: 'From a newer version' };
    const library = normalizeTextPackLibrary({ packs: [raw({ id: 'a' }), unreadable, raw({ id: 'a', name: 'again' })] });
    expect(library.packs.map((pack) => pack.name)).toEqual(['Pack']);
    expect(storedTextPackLibrary(library).packs[1]).toEqual(unreadable);
    expect(normalizeTextPackLibrary(null)).toEqual(emptyTextPackLibrary());
  });
});

describe('pack fonts', () => {
  const pack = normalizeTextPack(raw({ dependencies: { fonts: ['PingFang TC'] } }));

  it('reads family lists, and finds a family installed or through its shipped alias', () => {
    expect(parseFontFamilyList(`"Noto Sans TC", 'PingFang TC', sans-serif, noto sans tc`)).toEqual(['Noto Sans TC', 'PingFang TC', 'sans-serif']);
    expect(checkTextPackFonts(pack, ['Noto Sans CJK TC']).status).toBe('ready');
    expect(checkTextPackFonts(pack, ['DejaVu Sans'])).toMatchObject({ status: 'missing', missingFonts: ['PingFang TC'] });
    expect(checkTextPackFonts(pack, null).status).toBe('unknown');
    expect(checkTextPackFonts(normalizeTextPack(raw({ dependencies: { fonts: ['serif'] } })), []).status).toBe('ready');
  });

  it('replaces a missing family and offers only fonts that are ready here', () => {
    const foo = normalizeTextPack(raw());
    const replaced = replaceTextPackFonts(foo, { 'foo sans': 'Arial' });
    expect([replaced.payload.style.fontFamily, replaced.dependencies.fonts]).toEqual(['Arial, sans-serif', ['Arial']]);
    expect(textPackFontOptions(['DejaVu Sans Mono'])).toEqual(['DejaVu Sans Mono', 'Menlo']);
  });

  it('keeps its alias table in step with the fontconfig file the program ships', () => {
    const conf = readFileSync(new URL('../../../platform/text/fonts/korvel-fonts.conf', import.meta.url), 'utf8');
    const pairs = [...conf.matchAll(/<alias binding="same"><family>(.*?)<\/family><prefer><family>(.*?)<\/family><\/prefer><\/alias>/g)];
    expect(Object.fromEntries(pairs.map(([, from, to]) => [from, to]))).toEqual(FONT_ALIASES);
  });
});

describe('applying a pack', () => {
  const pack = builtInTextPacks()[0] as TextPack;
  const canvasSize = { width: 1920, height: 1080 };
  const title = (id: string, start: number, extra: Record<string, unknown> = {}): { readonly id: string; readonly [key: string]: unknown } => ({
    id,
    text: `字 ${id}`,
    label: id,
    timelineStartFrame: start,
    ...extra,
  });

  it('plans only existing text clips, once each, in timeline order', () => {
    const clips = [title('x', 50), title('a', 10), { id: 'v', timelineStartFrame: 0 }];
    const plan = planTextPackApply(clips, ['x', 'a', 'a', '', 'gone', 'v'], pack, { canvasSize });
    expect(plan.targetIds).toEqual(['x', 'a']);
    expect(plan.selected.map((entry) => entry.clipId)).toEqual(['a', 'x']);
    expect(plan.skipped).toEqual([
      { clipId: 'gone', reason: 'missing' },
      { clipId: 'v', reason: 'not_text' },
    ]);
    const again = planTextPackApply(plan.nextClips, ['a'], pack, { canvasSize });
    expect([again.changedClipIds, again.unchangedClipIds]).toEqual([[], ['a']]);
  });

  it('clears local styles and text-style keyframes, keeping a keyframe that still moves the clip', () => {
    const motion = [
      { id: 'k1', frameOffset: 0, easing: 'linear', textStyle: { color: '#fff' } },
      { id: 'k2', frameOffset: 5, easing: 'linear', textStyle: { color: '#000' }, transform: { x: 3 } },
      { id: 'k3', frameOffset: 9, easing: 'linear', textStyle: { color: '#f00' } },
    ];
    const runs = [
      { startOffset: 0, endOffset: 1, style: {} },
      { startOffset: 1, endOffset: 2, style: {} },
    ];
    const clip = title('a', 0, { textRuns: runs, motion, textTracking: { mode: 'transform' } });
    const plan = planTextPackApply([clip], ['a'], pack, { canvasSize });
    expect([plan.clearedLocalStyleClipCount, plan.clearedTextStyleKeyframeCount]).toEqual([1, 3]);
    const applied = applyTextPackToClip(clip, pack, { canvasSize });
    expect(applied.motion).toEqual([{ id: 'k2', frameOffset: 5, easing: 'linear', transform: { x: 3 } }]);
    expect(applied).not.toHaveProperty('textRuns');
    expect(applied).toMatchObject({ textTracking: { mode: 'transform' }, textPackBinding: { packId: pack.id, packName: '柯維·青綠重擊', packVersion: '1.0.0' } });
    expect((applied.textStyle as { fontSize: number }).fontSize).toBe(66);
  });
});
