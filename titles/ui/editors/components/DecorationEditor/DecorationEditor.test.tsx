// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { newTextDecoration, type DecorationKind, type TextDecoration } from '../../../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { anchorToCanvas, type DecorationContext } from '../../../../../pages/ui/textPaint/decorations.ts';
import { choose, click, named, typeAndLeave } from '../../testing/fields.ts';
import { applyVoiceOverLook, decorationContextOf } from '../../model/decorationEdits.ts';
import { DecorationPicker } from '../DecorationPicker/DecorationPicker.tsx';
import { VoiceOverLooks } from '../VoiceOverLooks/VoiceOverLooks.tsx';
import { DecorationEditor } from './DecorationEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const style = (extra: Record<string, unknown> = {}): TextStyle => normalizeTextStyle({ fontSize: 100, xPercent: 50, yPercent: 50, ...extra });
const context = (height = 1080): DecorationContext => ({
  canvas: { width: (height * 16) / 9, height },
  style: style() as unknown as DecorationContext['style'],
  text: '柯維字卡',
  transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1 },
});

async function editor(kind: DecorationKind) {
  const changes: TextDecoration[] = [];
  const item = newTextDecoration(kind, 1, 'dec_1');
  const mounted = await mount(<DecorationEditor item={item} context={context()} onChange={(next) => changes.push(next)} onRemove={() => undefined} />);
  return { root: mounted.container, item, changes };
}

describe('DecorationEditor', () => {
  it.each([
    ['線條粗細', 'arrow', '-5', 'width', 0],
    ['線條粗細', 'arrow', '55', 'width', 55],
    ['短線數量', 'reaction', '15', 'count', 12],
    ['展開角度', 'reaction', '200', 'spread', 170],
    ['標籤字級', 'speaker', '-3', 'fontSize', 0],
  ] as const)('typing into "%s" of a %s (%s) stores a clamped value', async (label, kind, typed, key, want) => {
    const { root, changes } = await editor(kind);
    typeAndLeave(named(root, `${label}數值`), typed);
    expect(changes.at(-1)?.[key]).toBe(want);
  });

  it.each([
    ['speaker', ['說話者名稱', '標籤字級數值', '描邊粗細數值'], ['線條粗細數值', '手繪程度數值', '彎曲程度數值', '長度控制點水平', '終點水平']],
    ['reaction', ['短線數量數值', '展開角度數值', '長度控制點水平'], ['說話者名稱', '箭頭大小數值', '彎曲程度數值']],
    ['circle', ['左上範圍水平', '右下範圍垂直', '圈線樣式'], ['箭頭大小數值', '短線數量數值']],
    ['arrow', ['箭頭大小數值', '彎曲程度數值', '終點水平'], ['標籤字級數值', '圈線樣式', '單側方向']],
  ] as const)('a %s shows its own controls only', async (kind, shown, hidden) => {
    const { root } = await editor(kind);
    for (const name of shown) expect(root.querySelector(`[aria-label="${name}"]`), name).not.toBeNull();
    for (const name of hidden) expect(root.querySelector(`[aria-label="${name}"]`), name).toBeNull();
    expect(root.textContent).toContain(kind === 'speaker' ? '浮現秒數' : '畫出秒數（0＝立即）');
  });

  it('unlinking a point keeps it where it is on the canvas', async () => {
    const { root, item, changes } = await editor('arrow');
    const before = anchorToCanvas(item.end, context(), item.followMotion);
    const group = named<HTMLInputElement>(root, '終點水平').closest('fieldset')!;
    choose(group.querySelector('select')!, 'canvas');
    const moved = changes.at(-1)!.end;
    expect(moved.target).toBe('canvas');
    expect(moved.x).toBeCloseTo(before.x, 6);
    expect(moved.y).toBeCloseTo(before.y, 6);
  });
});

describe('voice-over looks', () => {
  it('"製作組吐槽" applied twice leaves one speaker tag and one underline with the voice ids', async () => {
    let current = style({ decorations: [newTextDecoration('arrow', 1, 'dec_own')], callout: { enabled: true } });
    const selected: string[] = [];
    const render = () => <VoiceOverLooks style={current} canvasHeight={2160} onChange={(next) => (current = next)} onSelect={(id) => selected.push(id)} />;
    const mounted = await mount(render());
    click(Array.from(mounted.container.querySelectorAll('button')).find((entry) => entry.textContent?.includes('製作組吐槽'))!);
    await mounted.rerender(render());
    click(Array.from(mounted.container.querySelectorAll('button')).find((entry) => entry.textContent?.includes('製作組吐槽'))!);
    const marks = current.decorations ?? [];
    expect(marks.map((entry) => [entry.id, entry.kind])).toEqual([
      ['dec_own', 'arrow'],
      ['voice_aside', 'speaker'],
      ['voice_underline', 'underline'],
    ]);
    expect(marks[1]).toMatchObject({ label: '製作組', fontSize: 76 });
    expect(current).toMatchObject({ color: '#FFE37A', backgroundColor: 'transparent', backgroundBox: { enabled: false }, callout: { enabled: false } });
    expect(selected).toEqual(['decoration:voice_aside', 'decoration:voice_aside']);
  });

  it('narration turns the box on at the canvas scale and replaces another look', () => {
    const aside = applyVoiceOverLook(style({ backgroundBox: { borderColor: '#123456' } }), 'aside', 1080).style;
    const narration = applyVoiceOverLook(aside, 'narration', 2160);
    expect(narration.style.backgroundBox).toMatchObject({
      enabled: true,
      color: '#53647C',
      opacity: 0.9,
      paddingX: 48,
      paddingY: 24,
      borderRadius: 48,
      borderColor: '#123456',
    });
    expect(narration.style.decorations?.map((entry) => entry.id)).toEqual(['voice_narration']);
    expect(narration.style.decorations?.[0].label).toBe('旁白');
    expect(narration.sectionId).toBe('decoration:voice_narration');
  });
});

describe('DecorationPicker', () => {
  it('adds a decoration of the chosen kind scaled to the canvas, inside the canvas, and selects it', async () => {
    const clip = {
      id: 'c',
      text: '柯維字卡',
      textStyle: style({ xPercent: 90, yPercent: 8 }),
      transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1 },
    } as unknown as Clip;
    const canvas = { width: 3840, height: 2160 };
    let current = style({ xPercent: 90, yPercent: 8 });
    const selected: string[] = [];
    const mounted = await mount(
      <DecorationPicker style={current} context={decorationContextOf(clip, canvas)} onChange={(next) => (current = next)} onSelect={(id) => selected.push(id)} />,
    );
    click(Array.from(mounted.container.querySelectorAll('button')).find((entry) => entry.textContent?.includes('手繪箭頭'))!);
    const [added] = current.decorations ?? [];
    expect(added).toMatchObject({ kind: 'arrow', width: 16, arrowSize: 60 });
    expect(selected).toEqual([`decoration:${added.id}`]);
    for (const point of [added.start, added.end]) {
      const placed = anchorToCanvas(point, decorationContextOf(clip, canvas), false);
      expect(placed.x).toBeGreaterThan(0);
      expect(placed.x).toBeLessThan(canvas.width);
      expect(placed.y).toBeGreaterThan(0);
      expect(placed.y).toBeLessThan(canvas.height);
    }
  });
});
