// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { createNewProject } from '../../../../../project/ui/model/document';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { createEditorSession } from '../../../editor/editorSession';
import { fixtureVideo, videoClip } from '../../../timeline/commands/commandFixture';
import type { ReframeControls } from '../../../reframe/ReframeHost';
import { ClipInspector } from './ClipInspector';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const tall = { ...fixtureVideo, id: 'asset_tall', width: 1080, height: 1920 };
const wide = { ...fixtureVideo, id: 'asset_wide', width: 1920, height: 1080 };

function session(clips: readonly Clip[]) {
  const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map((id) => newTrack(id)), assets: [tall, wide], clips };
  return createEditorSession(document, { now: () => 1, later: (task) => task() });
}

function fakeControls(overrides: Partial<ReframeControls> = {}) {
  const calls: unknown[][] = [];
  const controls: ReframeControls = {
    busy: false,
    pickingClipId: null,
    canvasWidth: 1920,
    canvasHeight: 1080,
    onUpdate: (...args) => calls.push(['update', ...args]),
    onClear: (...args) => calls.push(['clear', ...args]),
    onStartPick: (...args) => calls.push(['pick', ...args]),
    ...overrides,
  };
  return { controls, calls };
}

const q = <T extends Element>(selector: string) => mounted!.container.querySelector<T>(selector);
const button = (text: string) => [...mounted!.container.querySelectorAll<HTMLButtonElement>('button')].find((entry) => entry.textContent === text);
const sections = () => [...mounted!.container.querySelectorAll<HTMLElement>('.inspector-stack > [data-section-id]')].map((entry) => entry.dataset.sectionId);
const menuTitles = async () => {
  await act(async () => q<HTMLButtonElement>('.inspector-add-row button')!.click());
  return [...mounted!.container.querySelectorAll('.inspector-add-item strong')].map((entry) => entry.textContent);
};

async function choose(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

it('offers framing only for a single video of another shape, and a mode click asks for that mode', async () => {
  const editor = session([videoClip('t', 0, 50, { assetId: 'asset_tall' }), videoClip('w', 50, 50, { assetId: 'asset_wide' })]);
  const { controls, calls } = fakeControls();
  editor.timeline.context.setSelection('w', ['w']);
  mounted = await mount(<ClipInspector session={editor} reframeControls={controls} />);
  expect(await menuTitles()).not.toContain('構圖');

  await act(async () => editor.timeline.context.setSelection('t', ['t']));
  expect(sections()).toEqual(['transform']);
  expect(await menuTitles()).toEqual(['動作', '構圖', '軌道遮罩']);
  await act(async () => q<HTMLButtonElement>('.inspector-add-item button[title="加入「構圖」"]')!.click());
  expect(sections()).toEqual(['transform', 'reframe']);
  expect(q('.reframe-section summary')?.textContent).toBe('構圖 比例跟畫面不同');
  expect(q('.reframe-section')?.textContent).toContain('選一種方式，這段影片就會配合目前的畫面比例。');
  await act(async () => button('模糊背景')!.click());
  expect(calls).toEqual([['update', 't', { mode: 'blur' }]]);

  // Two selected clips, or no framing operations at all: no entry.
  await act(async () => editor.timeline.context.setSelection('t', ['t', 'w']));
  expect(q('.reframe-section')).toBeNull();
  await mounted.unmount();
  editor.timeline.context.setSelection('t', ['t']);
  mounted = await mount(<ClipInspector session={editor} />);
  expect(await menuTitles()).not.toContain('構圖');
});

it('a followed clip shows its settings and each control asks for its own change', async () => {
  const reframe = { mode: 'follow', subject: 'face', smoothing: 0.6, canvasWidth: 1080, canvasHeight: 1920, shotChangeCount: 2, keyframeCount: 3 };
  const editor = session([videoClip('t', 0, 50, { assetId: 'asset_tall', reframe })]);
  const { controls, calls } = fakeControls();
  editor.timeline.context.setSelection('t', ['t']);
  mounted = await mount(<ClipInspector session={editor} reframeControls={controls} />);
  const section = q<HTMLElement>('.reframe-section')!;
  expect(section.querySelector('summary')?.textContent).toBe('構圖 自動跟拍');
  expect(button('自動跟拍')!.getAttribute('aria-pressed')).toBe('true');
  for (const text of ['畫面比例改過了，按「重新分析」更新構圖。', '這段偵測到 2 個換卡，切換時直接跳。', '已寫入 3 個位置關鍵影格。'])
    expect(section.textContent).toContain(text);

  const [subject, composition] = section.querySelectorAll<HTMLSelectElement>('select');
  expect(subject.value).toBe('face');
  await choose(subject, 'point');
  await choose(subject, 'person');
  await choose(composition, 'left');
  const smoothing = section.querySelector<HTMLInputElement>('input[type="range"]')!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(smoothing, '0.2');
    smoothing.dispatchEvent(new Event('input', { bubbles: true }));
  });
  expect(calls).toHaveLength(3);
  await act(async () => smoothing.dispatchEvent(new Event('pointerup', { bubbles: true })));
  await act(async () => section.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
  await act(async () => button('點選追蹤')!.click());
  await act(async () => button('重新分析')!.click());
  await act(async () => button('取消構圖（回到完整畫面）')!.click());
  expect(calls).toEqual([
    ['pick', 't'],
    ['update', 't', { subject: 'person' }],
    ['update', 't', { composition: 'left' }],
    ['update', 't', { smoothing: 0.2 }],
    ['update', 't', { detectShotChanges: false }],
    ['pick', 't'],
    ['update', 't', {}],
    ['clear', ['t']],
  ]);
});

it('while picking the button cancels the pick, and while busy every control is off', async () => {
  const editor = session([videoClip('t', 0, 50, { assetId: 'asset_tall', reframe: { mode: 'follow' } })]);
  editor.timeline.context.setSelection('t', ['t']);
  const picking = fakeControls({ pickingClipId: 't' });
  mounted = await mount(<ClipInspector session={editor} reframeControls={picking.controls} />);
  const pick = button('在預覽畫面點主體…（再按取消）')!;
  expect(pick.getAttribute('aria-pressed')).toBe('true');
  await act(async () => pick.click());
  expect(picking.calls).toEqual([['pick', null]]);
  expect(q('.reframe-section')?.textContent).toContain('鏡頭切換時構圖直接跳過去。');
  await mounted.unmount();

  mounted = await mount(<ClipInspector session={editor} reframeControls={fakeControls({ busy: true }).controls} />);
  const controls = [...q<HTMLElement>('.reframe-section')!.querySelectorAll<HTMLButtonElement | HTMLInputElement | HTMLSelectElement>('button, input, select')];
  expect(controls.length).toBeGreaterThan(5);
  expect(controls.filter((entry) => !entry.disabled)).toEqual([]);
});
