import { describe, expect, it } from 'vitest';
import {
  defaultStickerPlacement,
  libraryAssetsOf,
  readLibraryIndex,
  sameLibraryIndex,
  searchLibraryObjects,
  stickerBoxPercent,
  type LibraryIndex,
} from './libraryObjects.ts';

const index = readLibraryIndex({
  root: '/data/library/',
  objects: [
    {
      key: 'pop',
      version: 3,
      type: 'sticker',
      name: 'Pop Star',
      description: 'A bright star',
      category: '綜藝',
      tags: ['閃亮'],
      files: { main: 'pop/main.mov', sound: 'pop/hit.wav' },
      defaults: { scale: 0.2, xPercent: 70, yPercent: 30 },
      media: { width: 800, height: 400, durationSeconds: 0.02, loop: false },
      thumb: 'pop/thumb.jpg',
    },
    { key: 'my-cards/card_1', id: 'card_1', pack: 'my-cards', version: 1, type: 'textCard', name: '標題卡', files: { main: 'card/card.json' } },
    { key: 'pic', type: 'sticker', name: 'Pic', files: { main: '/pic.PNG' }, defaults: { durationSeconds: 4 } },
    { key: 'bare', type: 'sound', name: 'Bare', files: {} },
    { name: 'no key' },
    'junk',
  ],
});

describe('library objects', () => {
  it('reads the index, skipping entries without a key', () => {
    expect(index.root).toBe('/data/library/');
    expect(index.objects.map((object) => object.key)).toEqual(['pop', 'my-cards/card_1', 'pic', 'bare']);
    expect(index.objects.map((object) => [object.id, object.pack])).toEqual([
      ['pop', ''],
      ['card_1', 'my-cards'],
      ['pic', ''],
      ['bare', ''],
    ]);
    expect(index.objects[2].version).toBe(1);
  });

  it.each([
    ['sticker', '', ['pop', 'pic']],
    [undefined, '  STAR ', ['pop']],
    [undefined, '綜藝', ['pop']],
    [undefined, '閃亮', ['pop']],
    [undefined, 'card_1', ['my-cards/card_1']],
    // The pack is not searched, only the id.
    [undefined, 'my-cards', []],
    ['textCard', 'star', []],
  ])('searches type %s for "%s"', (type, query, keys) => {
    expect(searchLibraryObjects(index.objects, type, query).map((object) => object.key)).toEqual(keys);
  });

  it.each<[string, (index: LibraryIndex) => LibraryIndex, boolean]>([
    ['a copy', (same) => readLibraryIndex(JSON.parse(JSON.stringify(same))), true],
    ['a changed description only', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 0 ? { ...object, description: 'new' } : object)) }), true],
    ['another root', (same) => ({ ...same, root: '/elsewhere' }), false],
    ['one object fewer', (same) => ({ ...same, objects: same.objects.slice(1) }), false],
    ['two objects swapped', (same) => ({ ...same, objects: [same.objects[1]!, same.objects[0]!, ...same.objects.slice(2)] }), false],
    ['a new version', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 3 ? { ...object, version: 2 } : object)) }), false],
    ['a new thumbnail', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 0 ? { ...object, thumb: 'x.png' } : object)) }), false],
    ['a new preview', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 1 ? { ...object, preview: 'p.png' } : object)) }), false],
    ['another tag', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 0 ? { ...object, tags: ['亮'] } : object)) }), false],
    ['a renamed category', (same) => ({ ...same, objects: same.objects.map((object, at) => (at === 0 ? { ...object, category: '其他' } : object)) }), false],
  ])('counts %s as the same index: %s', (_name, change, same) => {
    expect(sameLibraryIndex(index, change(index))).toBe(same);
  });

  it('makes a main asset and a sound asset of an object with a sound file', () => {
    const [main, sound] = libraryAssetsOf(index.objects[0], index.root, 25);
    expect(main).toEqual({
      id: 'objlib:pop@v3',
      libraryId: 'korvel-object-library',
      libraryAssetId: 'pop',
      objectLibrary: { key: 'pop', version: 3, type: 'sticker', defaults: { scale: 0.2, xPercent: 70, yPercent: 30 } },
      type: 'video',
      name: 'Pop Star',
      path: '/data/library/pop/main.mov',
      sourcePath: '/data/library/pop/main.mov',
      storage: 'referenced',
      fps: 25,
      durationSeconds: 0.05,
      durationFrames: 1,
      width: 800,
      height: 400,
      thumbnailPath: '/data/library/pop/thumb.jpg',
    });
    expect(sound).toMatchObject({
      id: 'objlib:pop@v3#sound',
      name: 'Pop Star（音效）',
      type: 'audio',
      objectLibrary: { key: 'pop', version: 3, type: 'sound' },
      durationSeconds: 1,
      durationFrames: 25,
    });
    expect(sound).not.toHaveProperty('width');
  });

  it.each([
    [
      'an image takes its default duration at 30 fps when the project has none',
      2,
      undefined,
      { type: 'image', durationSeconds: 4, durationFrames: 120, path: '/data/library/pic.PNG' },
    ],
    ['a file that is neither .wav nor .mov counts as an image of 3 s', 1, 30, { type: 'image', durationSeconds: 3, durationFrames: 90 }],
  ])('%s', (_name, position, fps, want) => {
    const assets = libraryAssetsOf(index.objects[position], index.root, fps);
    expect(assets).toHaveLength(1);
    expect(assets[0]).toMatchObject(want);
  });

  it('makes no asset for an object without files', () => {
    expect(libraryAssetsOf(index.objects[3], index.root, 30)).toEqual([]);
  });

  it('places a library asset from its defaults and measures its box', () => {
    const [main] = libraryAssetsOf(index.objects[0], index.root, 30);
    const canvas = { width: 1920, height: 1080 };
    const placement = defaultStickerPlacement(main, canvas);
    expect(placement).toEqual({ scale: 0.54, xPercent: 20, yPercent: -20, rotation: 0, opacity: 1 });
    expect(defaultStickerPlacement({ height: undefined }, canvas)).toEqual({ scale: 0.3, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
    const box = stickerBoxPercent(main, placement, canvas);
    expect(box.widthPercent).toBeCloseTo(22.5);
    expect(box.heightPercent).toBeCloseTo(20);
    expect(box.leftPercent).toBeCloseTo(58.75);
    expect(box.topPercent).toBeCloseTo(20);
  });
});
