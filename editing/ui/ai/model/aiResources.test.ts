// The resources an AI request sends along, and the library data a plan's stickers and cards get.
import { describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { LibraryIndex, LibraryObject } from '../../../../project/ui/objectLibrary/model/libraryObjects.ts';
import type { TextCardFile } from '../../../../project/ui/objectLibrary/model/textCards.ts';
import { aiFontList, collectAiResources, resolveLibraryOperations, type AiResourceSources } from './aiResources.ts';

const object = (key: string, type: string, extra: Partial<LibraryObject> = {}): LibraryObject => ({
  key,
  version: 1,
  type,
  name: key,
  description: '',
  category: '反應',
  tags: [],
  files: { main: `${key}.png` },
  ...extra,
});

const heart = object('heart', 'sticker', {
  tags: ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
  description: '愛'.repeat(100),
  defaults: { durationSeconds: 2, scale: 0.25 },
});
const wow = object('wow', 'textCard', { files: { main: 'wow.json', sound: 'wow.mp3' } });
const index: LibraryIndex = { root: '/library', objects: [heart, wow, object('ding', 'sound')] };
const card: TextCardFile = { authorFps: 30, sampleText: '傻眼', durationSeconds: 1.5, clip: { text: '傻眼' } };

const blank = createNewProject(new Date(0));
const document: ProjectDocument = { ...blank, fps: 30, styleGuide: { ...blank.styleGuide, aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } } };

function sources(overrides: Partial<AiResourceSources> = {}): AiResourceSources {
  return { libraryIndex: async () => index, fontFamilies: async () => [], textCardFile: async () => card, ...overrides };
}

describe('AI resources', () => {
  it('lists the canvas, the stickers and cards with short tags and descriptions, and the pop styles', async () => {
    const resources = await collectAiResources(document, sources());
    expect(resources.canvas).toEqual({ width: 1080, height: 1920 });
    expect(resources.stickers).toEqual([
      {
        key: 'heart',
        name: 'heart',
        category: '反應',
        tags: ['1', '2', '3', '4', '5', '6', '7', '8'],
        description: '愛'.repeat(80),
        durationSeconds: 2,
        defaultHeightRatio: 0.25,
      },
    ]);
    expect(resources.textCards.map((entry) => entry.key)).toEqual(['wow']);
    expect(resources.popStyles.length).toBeGreaterThan(0);
    expect(Object.keys(resources.popStyles[0]!)).toEqual(['id', 'name', 'sampleText']);
  });

  it('counts a library or font list that cannot be read as empty', async () => {
    const failing = sources({ libraryIndex: async () => Promise.reject(new Error('讀不到')), fontFamilies: async () => Promise.reject(new Error('no')) });
    const resources = await collectAiResources(document, failing);
    expect([resources.stickers, resources.textCards, resources.fonts]).toEqual([[], [], []]);
  });

  it('lists fonts without hidden or repeated names, bold-looking ones first, at most 70', () => {
    expect(aiFontList(['Noto Sans', '.Hidden', ' Noto Sans ', 'Noto Sans CJK Black', '', 'DejaVu Sans Bold'])).toEqual([
      'Noto Sans CJK Black',
      'DejaVu Sans Bold',
      'Noto Sans',
    ]);
    expect(aiFontList(Array.from({ length: 90 }, (_, i) => `Font ${i}`))).toHaveLength(70);
  });

  it('resolves the stickers and cards a plan names and leaves unknown keys and other operations alone', async () => {
    const operations = [
      { op: 'add_library_object', objectKey: 'heart', timelineStartFrame: 30 },
      { op: 'add_text_card', objectKey: 'wow', timelineStartFrame: 60 },
      { op: 'add_library_object', objectKey: 'wow' },
      { op: 'add_marker', frame: 5 },
    ];
    const [sticker, textCard, wrongKind, marker] = (await resolveLibraryOperations(operations, document, sources())) as { resolved?: { asset?: unknown } }[];
    expect(sticker!.resolved?.asset).toMatchObject({ path: '/library/heart.png', durationFrames: 60 });
    expect(textCard!.resolved).toMatchObject({ text: '傻眼', durationFrames: 45, soundAsset: { path: '/library/wow.mp3' }, stickers: [] });
    expect(wrongKind).toBe(operations[2]);
    expect(marker).toBe(operations[3]);
    const plain = [{ op: 'add_marker', frame: 1 }];
    expect(await resolveLibraryOperations(plain, document, sources({ libraryIndex: () => Promise.reject(new Error('unused')) }))).toBe(plain);
  });
});
