// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../../../project/ui/model/text/textStyle.ts';
import { EMPTY_TEXT_PRESET_LIBRARY } from '../../../../../../pages/ui/textPresets/textPresets.ts';
import { orderedPaintKeys } from '../../../../../../pages/ui/textPaint/paintOrder.ts';
import { button, click, named } from '../../../../editors/testing/fields.ts';
import { buildStudioTree } from '../../../frame/model/studioTree.ts';
import { StructurePanel } from './StructurePanel.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const stroke = (id: string, order: number) => ({ id, enabled: true, color: '#000000', width: 8, opacity: 1, order });

const CARD = {
  id: 'card',
  assetId: 'text',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  text: '好耶',
  textStyle: { strokes: [stroke('outer', 1), stroke('inner', 0)], bevel: { enabled: true, target: 'fill' } },
  advancedText: { extrusionEnabled: true, extrusionDepth: 12 },
  enterAnimation: { enabled: true, type: 'pop', duration: 0.5 },
  textGraphicLayers: [{ id: 'star', name: '星星', enabled: true, contentSource: 'custom', text: '★', style: {}, editableDomains: [] }],
} as unknown as Clip;

/** The panel over a card it keeps, as the studio does: every edit rebuilds the tree. */
async function outline(card: Clip = CARD) {
  const seen = { updates: [] as Clip[], sections: [] as string[] };
  function Host() {
    const [clip, setClip] = useState(card);
    const [section, setSection] = useState('main/font');
    return (
      <StructurePanel
        nodes={buildStudioTree(clip)}
        selectedSection={section}
        project={{} as ProjectDocument}
        clip={clip}
        cardClip={clip}
        library={EMPTY_TEXT_PRESET_LIBRARY}
        fps={30}
        canvas={{ width: 1920, height: 1080 }}
        frame={0}
        playing={false}
        batchClips={[]}
        selectedRange={null}
        onSelectedRangeChange={() => undefined}
        onUpdateClip={(next) => {
          seen.updates.push(next);
          setClip(next);
        }}
        onUpdateClips={() => undefined}
        onLibraryChange={() => undefined}
        onPreviewClip={() => undefined}
        onSelectSection={(id) => {
          seen.sections.push(id);
          setSection(id);
        }}
        onSeek={() => undefined}
      />
    );
  }
  const mounted = await mount(<Host />);
  return { root: mounted.container, ...seen };
}

// Rows are laid out 30 px apart in document order, so a row's middle is at 30 × place + 15.
function layOutRows(root: HTMLElement) {
  root.querySelectorAll<HTMLElement>('.studio-outline-row').forEach((row, place) => {
    const top = place * 30;
    row.getBoundingClientRect = () => ({ top, bottom: top + 30, height: 30, left: 0, right: 200, width: 200, x: 0, y: top, toJSON: () => ({}) });
  });
}

const rowOf = (root: HTMLElement, section: string) => root.querySelector<HTMLElement>(`[data-section="${section}"]`)!;
const middleOf = (root: HTMLElement, section: string) => rowOf(root, section).getBoundingClientRect().top + 15;

function drag(handle: Element, fromY: number, toY: number) {
  const send = (type: string, clientY: number) =>
    act(() => void handle.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: 10, clientY, button: 0, pointerId: 1 })));
  send('pointerdown', fromY);
  send('pointermove', toY);
  send('pointerup', toY);
}

const styleOf = (clip: Clip) => normalizeTextStyle(clip.textStyle);

describe('StructurePanel', () => {
  it('reorders paint layers by their handle; released at its own place or just below, nothing changes', async () => {
    const view = await outline();
    layOutRows(view.root);
    const keys = orderedPaintKeys(styleOf(CARD)).filter((key) => rowOf(view.root, `main/look/${key}`));
    const handle = named(view.root, '拖曳字邊換前後順序');
    const own = rowOf(view.root, handle.closest<HTMLElement>('[data-section]')!.dataset.section!);
    const ownMiddle = own.getBoundingClientRect().top + 15;
    drag(handle, ownMiddle, ownMiddle - 5);
    drag(handle, ownMiddle, ownMiddle + 20);
    expect(view.updates).toEqual([]);

    const last = keys[keys.length - 1];
    drag(named(view.root, '拖曳立體邊換前後順序'), middleOf(view.root, `main/look/${last}`), middleOf(view.root, `main/look/${keys[0]}`) - 10);
    expect(view.updates).toHaveLength(1);
    expect(orderedPaintKeys(styleOf(view.updates[0]))[0]).toBe('extrusion');
  });

  it('hangs the bevel on the extrusion row it is dropped on', async () => {
    const view = await outline();
    layOutRows(view.root);
    drag(named(view.root, '拖曳浮雕換掛在哪一層'), middleOf(view.root, 'main/look/bevel'), middleOf(view.root, 'main/look/extrusion'));
    expect(view.updates).toHaveLength(1);
    expect(styleOf(view.updates[0]).bevel?.target).toBe('extrusion');
    // The bevel now sits under the extrusion entry in the outline.
    expect(rowOf(view.root, 'main/look/extrusion').closest('li')!.nextElementSibling?.querySelector('[data-section="main/look/bevel"]')).not.toBeNull();
  });

  it('hiding the enter part keeps its row, marked hidden, with the animation still named', async () => {
    const view = await outline();
    const before = rowOf(view.root, 'main/motion/enter').querySelector('.studio-outline-detail')!.textContent;
    click(named(view.root, '隱藏入場'));
    const row = rowOf(view.root, 'main/motion/enter');
    expect(row.classList.contains('is-hidden')).toBe(true);
    expect(row.querySelector('.studio-outline-detail')!.textContent).toBe(before);
    expect(named(view.root, '顯示入場')).toBeTruthy();
    expect(view.updates.at(-1)?.enterAnimation).toMatchObject({ enabled: false });
  });

  it('deletes a layer from its right-click menu and returns to the main font', async () => {
    const view = await outline();
    const row = rowOf(view.root, 'layer:star');
    const menuEvent = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    act(() => void row.dispatchEvent(menuEvent));
    expect(menuEvent.defaultPrevented).toBe(true);
    click(button(view.root, '刪除這個圖層'));
    expect(view.updates.at(-1)?.textGraphicLayers).toBeUndefined();
    expect(view.sections.at(-1)).toBe('main/font');
    expect(rowOf(view.root, 'layer:star')).toBeNull();
  });

  it("a motion slot's ⋯ opens its compact presets for that object; choosing one applies it and closes the menu", async () => {
    const view = await outline();
    click(view.root.querySelector('[data-section="main/motion/enter"] .studio-outline-more')!);
    expect(view.sections.at(-1)).toBe('main/motion/enter');
    click(button(view.root, '無・直接出現'));
    expect(view.updates.at(-1)?.enterAnimation).toMatchObject({ enabled: false });
    expect(view.root.querySelector('.studio-outline-menu')).toBeNull();
  });

  it('adds a text layer from the add menu and selects its font', async () => {
    const view = await outline({ ...CARD, textGraphicLayers: undefined } as Clip);
    click(button(view.root, '＋ 新增 ▾'));
    click(view.root.querySelector('.studio-outline-add-menu button')!);
    expect(view.sections.at(-1)).toMatch(/^layer:.+\/font$/);
    expect(rowOf(view.root, view.sections.at(-1)!)).not.toBeNull();
  });
});
