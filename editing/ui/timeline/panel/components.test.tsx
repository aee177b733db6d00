// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { newTrack } from '../../../../project/ui/model/tracks';
import { MasterMeter } from './MasterMeter';
import { TOOLBAR_VISIBILITY_KEY } from './model/toolbarItems';
import { TimelineToolbar, type TimelineToolbarProps } from './TimelineToolbar';
import { withEditorActions } from '../../../../app/ui/root/testing/withEditorActions';
import { createEditorSession } from '../../editor/editorSession';
import { createNewProject } from '../../../../project/ui/model/document';
import type { ReactNode } from 'react';

// The toolbar names the keys of the editor's actions, which it reads from the page's dispatcher.
const toolbarWithActions = (element: ReactNode) => withEditorActions(createEditorSession(createNewProject(new Date(0)), { now: () => 0 }), element);
import { TrackHeader, type TrackHeaderProps } from './TrackHeader';
import { TransportTimeSlot } from '../../../../preview/ui/monitor/TransportTimeSlot';

let mounted: Mounted | undefined;
beforeEach(() => localStorage.clear());
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const byLabel = (label: string) => mounted!.container.querySelector<HTMLElement>(`[aria-label="${label}"]`);
const byTitle = (title: string) => mounted!.container.querySelector<HTMLButtonElement>(`[title^="${title}"]`);

async function type(input: HTMLInputElement, text: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
async function key(target: HTMLElement, name: string) {
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });
}

describe('transport time slot', () => {
  const slot = async (onSeek: (frame: number) => void, frame = 100) =>
    (mounted = await mount(<TransportTimeSlot displayText="3.33秒" fps={30} frame={frame} durationFrames={900} mode="seconds" onSeek={onSeek} />));
  const open = async () => {
    await act(async () => mounted!.container.querySelector<HTMLElement>('.transport-time-slot')!.click());
    return byLabel('跳到時間') as HTMLInputElement;
  };

  it('seeks to a typed time on Enter, clamped to the last frame, and closes the field', async () => {
    const onSeek = vi.fn();
    await slot(onSeek);
    let input = await open();
    expect(input.value).toBe('3.33秒');
    await type(input, '12.87秒');
    await key(input, 'Enter');
    expect(onSeek).toHaveBeenLastCalledWith(386);
    expect(byLabel('跳到時間')).toBeNull();
    input = await open();
    await type(input, '1分');
    await key(input, 'Enter');
    expect(onSeek).toHaveBeenLastCalledWith(899);
  });

  it('marks text it cannot read, stays open, and typing clears the mark', async () => {
    const onSeek = vi.fn();
    await slot(onSeek);
    const input = await open();
    await type(input, '快一點');
    await key(input, 'Enter');
    expect(onSeek).not.toHaveBeenCalled();
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(input.title).toBe('看不懂這個時間；可以打 12.87秒、1分05秒、00:00:12:26 或 386格');
    await type(input, '1');
    expect(input.getAttribute('aria-invalid')).toBe('false');
  });

  it('Escape and clicking away cancel without seeking; keys stop at the field', async () => {
    const onSeek = vi.fn();
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    await slot(onSeek);
    let input = await open();
    await type(input, '5秒');
    await key(input, 'Escape');
    expect(byLabel('跳到時間')).toBeNull();
    input = await open();
    await type(input, '5秒');
    await act(async () => input.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(byLabel('跳到時間')).toBeNull();
    expect(onSeek).not.toHaveBeenCalled();
    expect(pageKeys).not.toHaveBeenCalled();
    window.removeEventListener('keydown', pageKeys);
  });

  it('commits a pasted time at once, and pastes other text normally', async () => {
    const onSeek = vi.fn();
    await slot(onSeek, 100);
    const input = await open();
    const paste = (text: string) => {
      const event = new Event('paste', { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
      event.clipboardData = { getData: () => text };
      return event;
    };
    const ignored = paste('hello');
    await act(async () => input.dispatchEvent(ignored));
    expect(ignored.defaultPrevented).toBe(false);
    expect(onSeek).not.toHaveBeenCalled();
    const understood = paste('+10格');
    await act(async () => input.dispatchEvent(understood));
    expect(understood.defaultPrevented).toBe(true);
    expect(onSeek).toHaveBeenCalledWith(110);
  });
});

describe('timeline toolbar', () => {
  const props = (extra: Partial<TimelineToolbarProps> = {}): TimelineToolbarProps => ({
    tool: 'select',
    selectedClipId: null,
    sourceEditMode: 'insert',
    rippleDeleteEnabled: false,
    snapEnabled: true,
    followPlayheadEnabled: false,
    onStepZoom: () => undefined,
    onFit: () => undefined,
    onTimelineToolChange: () => undefined,
    onSplitSelectedClip: () => undefined,
    ...extra,
  });

  it('shows an active trim tool even when its item is hidden, pressed; a click returns to select', async () => {
    const onTimelineToolChange = vi.fn();
    mounted = await mount(toolbarWithActions(<TimelineToolbar {...props({ tool: 'ripple', onTimelineToolChange })} />));
    const ripple = byTitle('E：波紋工具')!;
    expect(ripple.getAttribute('aria-pressed')).toBe('true');
    expect(byTitle('C：滾動工具')).toBeNull();
    await act(async () => ripple.click());
    expect(onTimelineToolChange).toHaveBeenCalledWith('select');
  });

  it('disables split without a selected clip and reads stored visibility', async () => {
    localStorage.setItem(TOOLBAR_VISIBILITY_KEY, JSON.stringify({ split: true, snap: false, fit: 'yes' }));
    mounted = await mount(toolbarWithActions(<TimelineToolbar {...props()} />));
    expect(byTitle('Ctrl+B：在播放頭把選取的片段切成兩段')!.disabled).toBe(true);
    expect(byTitle('N：吸附開關')).toBeNull();
    expect(byTitle('整條片子剛好填滿時間軸')).not.toBeNull();
    await mounted.rerender(toolbarWithActions(<TimelineToolbar {...props({ selectedClipId: 'c1' })} />));
    expect(byTitle('Ctrl+B：在播放頭把選取的片段切成兩段')!.disabled).toBe(false);
  });

  it('stores a change made in the customise panel at once, and restores the defaults', async () => {
    mounted = await mount(toolbarWithActions(<TimelineToolbar {...props()} />));
    await act(async () => byTitle('自訂工具列')!.click());
    const dialog = byLabel('自訂工具列')!;
    const rows = [...dialog.querySelectorAll('label')];
    const follow = rows.find((row) => row.textContent?.includes('跟隨'))!.querySelector('input')!;
    await act(async () => follow.click());
    expect(JSON.parse(localStorage.getItem(TOOLBAR_VISIBILITY_KEY)!).follow).toBe(false);
    expect(byTitle('播放時播放頭跑出畫面')).toBeNull();
    await act(async () => [...dialog.querySelectorAll('button')].find((button) => button.textContent === '恢復預設')!.click());
    expect(JSON.parse(localStorage.getItem(TOOLBAR_VISIBILITY_KEY)!).follow).toBe(true);
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(byLabel('自訂工具列')).toBeNull();
  });

  it('names keys as this keyboard does in every button, tooltip and customise row', async () => {
    localStorage.setItem(
      TOOLBAR_VISIBILITY_KEY,
      JSON.stringify(Object.fromEntries(['ripple', 'roll', 'slip', 'slide', 'split', 'undoRedo', 'commandPalette'].map((id) => [id, true]))),
    );
    mounted = await mount(toolbarWithActions(<TimelineToolbar {...props({ onBladeAllTracks: () => undefined, onOpenCommandPalette: () => undefined })} />));
    await act(async () => byTitle('自訂工具列')!.click());
    const texts = [...mounted.container.querySelectorAll<HTMLElement>('button, label')].flatMap((element) => [element.title, element.textContent ?? '']);
    expect(texts.filter((text) => /[⌘⌥⇧⌃]/u.test(text))).toEqual([]);
    expect(byTitle('Ctrl+Shift+K：在播放頭位置')).not.toBeNull();
    expect(texts).toContain('Ctrl+K 指令');
    expect(texts.some((text) => text.includes('・Ctrl+Alt 拖片段：外滑'))).toBe(true);
  });
});

describe('track header', () => {
  const header = (extra: Partial<TrackHeaderProps> = {}): TrackHeaderProps => ({
    track: newTrack('a2'),
    kindLabel: '聲音',
    clipCount: 2,
    allSelected: false,
    recording: false,
    currentHeight: () => 44,
    onLiveHeight: () => undefined,
    onSelectTrackClips: () => undefined,
    onContextMenu: () => undefined,
    onStateChange: () => undefined,
    onVoiceoverRecord: () => undefined,
    ...extra,
  });

  it('disables voice-over on a locked track unless that track is recording', async () => {
    mounted = await mount(<TrackHeader {...header({ track: { ...newTrack('a2'), locked: true } })} />);
    expect((byLabel('a2 錄製旁白') as HTMLButtonElement).disabled).toBe(true);
    await mounted.rerender(<TrackHeader {...header({ track: { ...newTrack('a2'), locked: true }, recording: true })} />);
    expect((byLabel('a2 停止旁白錄音') as HTMLButtonElement).disabled).toBe(false);
  });

  it('select-all: disabled without clips, pressed when all are selected, Shift adds', async () => {
    const onSelectTrackClips = vi.fn();
    mounted = await mount(<TrackHeader {...header({ clipCount: 0 })} />);
    expect((byLabel('選取 A2 全部片段') as HTMLButtonElement).disabled).toBe(true);
    await mounted.rerender(<TrackHeader {...header({ allSelected: true, onSelectTrackClips })} />);
    const select = byLabel('選取 A2 全部片段') as HTMLButtonElement;
    expect(select.getAttribute('aria-pressed')).toBe('true');
    await act(async () => select.dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true })));
    expect(onSelectTrackClips).toHaveBeenCalledWith('a2', true);
  });

  it('state buttons send one-key patches of the flipped state', async () => {
    const onStateChange = vi.fn();
    mounted = await mount(<TrackHeader {...header({ track: { ...newTrack('a2'), muted: true }, onStateChange })} />);
    await act(async () => byLabel('a2 取消靜音')!.click());
    await act(async () => byLabel('a2 Solo')!.click());
    expect(onStateChange.mock.calls).toEqual([
      ['a2', { muted: false }],
      ['a2', { solo: true }],
    ]);
  });
});

it('master meter lights 11 segments on L for level 0.1 and peak 1, and reads CLIP while clipping', async () => {
  mounted = await mount(<MasterMeter meter={{ leftLevel: 0.1, leftPeak: 1, rightLevel: 0, rightPeak: 0, clipping: true }} />);
  const left = mounted.container.querySelector('[data-channel="L"]')!;
  expect(left.querySelectorAll('.is-lit')).toHaveLength(11);
  expect(mounted.container.querySelector('.timeline-meter-readout')!.textContent).toBe('CLIP');
  expect(byLabel('Master audio meter')!.className).toContain('is-clipping');
});
