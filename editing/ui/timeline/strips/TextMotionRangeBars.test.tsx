// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { Clip } from '../ops/types.ts';
import { ClipStripProvider } from './ClipStripContext.tsx';
import { TextMotionRangeBars } from './TextMotionRangeBars.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const animation = { enabled: true, type: 'fade', startOffset: 0, duration: 0.5, delay: 0 };
const title = (extra: Partial<Clip> = {}): Clip =>
  ({ id: 't', assetId: 'a', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 't', source: 'user', text: '標題', ...extra }) as Clip;

async function bars(clip: Clip, locked: boolean) {
  const committed: Clip[] = [];
  mounted = await mount(
    <ClipStripProvider
      project={{ id: 'p' }}
      onClipVolume={() => undefined}
      onClipFade={() => undefined}
      onPlayheadChange={() => undefined}
      onReplaceClip={(next) => committed.push(next)}
    >
      <TextMotionRangeBars clip={clip} fps={30} left="0px" width="600px" locked={locked} />
    </ClipStripProvider>,
  );
  return committed;
}

const press = (element: Element, key: string, shiftKey = false) => act(async () => element.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true })));

it('shows only the enabled exit, labelled, and Shift+→ on its end handle stops at the clip end', async () => {
  const committed = await bars(title({ exitAnimation: { ...animation, duration: 0.3 } as never }), false);
  const shown = [...mounted!.container.querySelectorAll<HTMLElement>('.text-motion-bar')];
  expect(shown.map((bar) => [bar.dataset.motionTrack, bar.dataset.rangeStart, bar.dataset.rangeEnd])).toEqual([['exit', '51', '60']]);
  expect(shown[0].title).toBe('出場 · 1.70–2.00 秒；拖中間移動、拖兩端改長度');
  const start = mounted!.container.querySelector('.text-motion-handle.is-start')!;
  expect(start.getAttribute('aria-label')).toBe('出場動畫入點 · 1.70 秒（第 51 格）');
  await press(start, 'ArrowLeft', true);
  expect(committed.at(-1)?.exitAnimation).toMatchObject({ startOffset: 41 / 30, delay: 0, startMode: 'absolute' });
  expect((committed.at(-1)?.exitAnimation as { duration: number }).duration).toBeCloseTo(19 / 30, 6);
  await press(mounted!.container.querySelector('.text-motion-handle.is-end')!, 'ArrowRight', true);
  // Already at the end: still written back, now absolute.
  expect(committed.at(-1)?.exitAnimation).toMatchObject({ startOffset: 51 / 30, startMode: 'absolute' });
});

it('on a locked track the bars take no focus and keys change nothing', async () => {
  const committed = await bars(title({ enterAnimation: animation as never, exitAnimation: animation as never }), true);
  const parts = [...mounted!.container.querySelectorAll<HTMLElement>('[role="button"]')];
  expect(parts).toHaveLength(6);
  expect(parts.every((part) => part.tabIndex === -1)).toBe(true);
  await press(parts[1], 'ArrowRight');
  expect(committed).toEqual([]);
});

it('draws nothing for a clip without text', async () => {
  await bars(title({ text: undefined, enterAnimation: animation as never }), false);
  expect(mounted!.container.querySelector('.text-motion-bars')).toBeNull();
});
