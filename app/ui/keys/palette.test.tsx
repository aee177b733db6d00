// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { createEditorActionRegistry } from '../root/editorActionList.ts';
import { createEditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { mount } from '../root/testing/mount.tsx';
import { CommandPalette } from './components/CommandPalette.tsx';
import { InPageMenuBar } from './components/InPageMenuBar.tsx';
import { buildEditorMenus } from './menuModel.ts';
import { createSessionExportStore } from '../../../project/ui/export/ExportPanelHost.tsx';
import { makeClip } from '../../../editing/ui/timeline/ops/fixtures.ts';
import { displayShortcut, paletteEntries, searchPalette } from './paletteSearch.ts';
import { filterSheetRows, SHEET_ROWS } from './shortcutSheet.ts';

function entries() {
  const session = createEditorSession(createNewProject(new Date(0)), { now: () => 0 });
  const registry = createEditorActionRegistry();
  return paletteEntries(buildEditorMenus(registry, { timeline: session.timeline, editor: session }));
}

describe('the command palette search', () => {
  it('ranks an entry whose label starts with the query before those that only contain it or match elsewhere', () => {
    const found = searchPalette(entries(), 'slip').map((entry) => entry.label);
    expect(found[0]).toBe('Slip Tool');
    expect(found.indexOf('Slip Left')).toBeGreaterThan(0);
    expect(found.indexOf('Slip Right')).toBeGreaterThan(found.indexOf('Slip Left'));
  });

  it.each(['⌘B', 'cmd+b', 'Ctrl+B'])('finds Blade at Playhead by its shortcut written %s', (query) => {
    const found = searchPalette(entries(), query);
    expect(found.map((entry) => entry.label)).toContain('Blade at Playhead');
  });

  it('needs every token, lists everything in menu order for an empty query, and sinks disabled entries', () => {
    const all = entries();
    expect(searchPalette(all, '  ')).toBe(all);
    expect(searchPalette(all, '播放 範圍').map((entry) => entry.labelZh)).toEqual(expect.arrayContaining(['播放範圍']));
    expect(searchPalette(all, 'zzzz-nothing')).toEqual([]);
    // Nothing is selected, so Copy is disabled and falls behind an enabled entry it would otherwise precede.
    const labels = searchPalette(all, 'c').map((entry) => entry.label);
    expect(labels.indexOf('Copy')).toBeGreaterThan(labels.indexOf('Close Gap'));
    expect(all.findIndex((entry) => entry.label === 'Copy')).toBeLessThan(all.findIndex((entry) => entry.label === 'Close Gap'));
  });

  it('offers every entry a way to run, or says why it cannot', () => {
    const session = createEditorSession(createNewProject(new Date(0)), { now: () => 0 });
    const workspace = { applyPreset: vi.fn(), saveBuiltinPreset: vi.fn(), toggleLayoutMode: vi.fn(), togglePanel: vi.fn(), showPanel: vi.fn() };
    const ui = {
      openSettings: vi.fn(),
      openAiWorkbench: vi.fn(),
      showStyleLibrary: vi.fn(),
      openTextStyleLibrary: vi.fn(),
      openTextMotionLibrary: vi.fn(),
      openTextPacks: vi.fn(),
      toggleAnnotation: vi.fn(),
      insertFreezeFrame: vi.fn(),
      openReframeDialog: vi.fn(),
      startReframePick: vi.fn(),
      openCaptionCheck: vi.fn(),
    };
    const project = {
      newProject: vi.fn(),
      openProject: vi.fn(),
      openRecentProject: vi.fn(),
      saveProject: vi.fn(),
      saveProjectAs: vi.fn(),
      importMedia: vi.fn(),
      openRecoveryDialog: vi.fn(),
    };
    const context = { timeline: session.timeline, editor: session, workspace, ui, project, exportPanel: createSessionExportStore(session) };
    const registry = createEditorActionRegistry();
    const transcribe = () => paletteEntries(buildEditorMenus(registry, context)).find((entry) => entry.labelZh === '聽打選取的素材');
    // Without assets there is nothing to transcribe.
    expect(transcribe()?.disabled).toBe(true);
    // With assets, clips, a selection and a range, an entry is disabled only when this editor has no such
    // feature (undo and redo wait for edits, paste for copied clips).
    session.state.document = {
      ...session.state.document,
      assets: [{ id: 'asset_c1', type: 'video', name: 'c1.mp4', path: '/m/c1.mp4', fps: 30, durationFrames: 30 }],
      clips: [{ ...makeClip('c1', 'v1', 0, 0, 30), text: '字幕' }, makeClip('c2', 'v1', 30, 0, 30)],
      markers: [{ id: 'm', frame: 5, label: '', note: '', color: 'yellow', source: 'user' }],
    };
    session.state.selectedClipId = 'c1';
    session.state.selectedClipIds = ['c1', 'c2'];
    session.view.marks = { inFrame: 0, outFrame: 30 };
    const stuck = paletteEntries(buildEditorMenus(registry, context))
      .filter((entry) => entry.disabled && !entry.item.unavailable)
      .map((entry) => entry.labelZh);
    expect(stuck).toEqual(['復原', '重做', '貼上']);
    const unavailable = paletteEntries(buildEditorMenus(registry, context)).filter((entry) => entry.item.unavailable);
    expect(unavailable.every((entry) => entry.disabled)).toBe(true);
  });

  it('writes shortcuts in symbols', () => {
    expect(displayShortcut('Shift+Cmd+Z')).toBe('⇧⌘Z');
    expect(displayShortcut('Shift+Delete')).toBe('⇧⌫');
    expect(displayShortcut('Esc')).toBe('esc');
    expect(displayShortcut('Up')).toBe('↑');
  });
});

describe('the command palette', () => {
  it('does not run a disabled entry, and runs an enabled one after closing', async () => {
    vi.useFakeTimers();
    const list = entries();
    const onRun = vi.fn();
    const onClose = vi.fn();
    const mounted = await mount(<CommandPalette entries={list} onClose={onClose} onRun={onRun} />);
    const dialog = document.querySelector('dialog.app-modal-top-layer')!;
    const input = dialog.querySelector('input')!;
    const type = async (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('Copy');
    const copy = [...dialog.querySelectorAll('button[role="option"]')].find((b) => b.textContent?.startsWith('複製'))!;
    expect(copy.getAttribute('title')).toBe('目前無法使用（例如需要先選取片段）');
    await act(async () => (copy as HTMLElement).click());
    await act(async () => void vi.runAllTimers());
    expect(onRun).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();

    await type('slip tool');
    await act(async () => {
      dialog.querySelector('.command-palette')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await act(async () => void vi.runAllTimers());
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onRun.mock.calls[0][0].label).toBe('Slip Tool');
    await mounted.unmount();
    expect(document.querySelector('dialog.app-modal-top-layer')).toBeNull();
    vi.useRealTimers();
  });
});

describe('the shortcut sheet rows', () => {
  it('filter by status and by a query over action, keys and note', () => {
    expect(filterSheetRows(SHEET_ROWS, '', 'different').flatMap((g) => g.rows.map((r) => r.action))).toEqual(['刀片工具', '在播放頭切一刀', '吸附開關', '加／移除轉場']);
    const byNote = filterSheetRows(SHEET_ROWS, '  鋼筆 ', 'all');
    expect(byNote).toEqual([{ group: '柯維迅裁才有', rows: [expect.objectContaining({ action: '畫重點給 AI 看' })] }]);
    expect(filterSheetRows(SHEET_ROWS, '⌘k', 'same')).toEqual([]);
  });

  it('find our keys also as this keyboard names them, as the sheet shows them', () => {
    const actions = (query: string) => filterSheetRows(SHEET_ROWS, query, 'all').flatMap((g) => g.rows.map((r) => r.action));
    expect(actions('ctrl+b')).toEqual(['在播放頭切一刀']);
    expect(actions('Alt+Ctrl+C')).toEqual(['複製效果／貼上效果（貼上屬性）']);
    expect(actions('⌘B')).toEqual(['在播放頭切一刀']);
    // Notes name our keys too: ⌘D is read out as Ctrl+D.
    expect(actions('ctrl+d')).toEqual(['加／移除轉場']);
  });
});

describe('the in-page menu bar', () => {
  it('opens a menu on click, follows the pointer to another, runs an item and marks visible panels', async () => {
    const session = createEditorSession(createNewProject(new Date(0)), { now: () => 0 });
    const registry = createEditorActionRegistry();
    const menus = buildEditorMenus(registry, { timeline: session.timeline, editor: session }, (id) => id !== 'export-panel');
    const mounted = await mount(<InPageMenuBar menus={menus} />);
    const bar = mounted.container.querySelector('nav[aria-label="Application menu"]')!;
    const menuButton = (label: string) => [...bar.querySelectorAll(':scope > .editor-menu > button')].find((b) => b.textContent === label) as HTMLButtonElement;
    await act(async () => menuButton('Edit').click());
    expect(bar.querySelector('.editor-menu-popover')).not.toBeNull();
    // Nothing to select without clips: Select All is disabled.
    const selectAll = [...bar.querySelectorAll('.editor-menu-popover button')].find((b) => b.textContent?.startsWith('Select All')) as HTMLButtonElement;
    expect(selectAll.disabled).toBe(true);
    await act(async () => menuButton('Window').dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
    const checks = [...bar.querySelectorAll('[role="menuitemcheckbox"]')].map((b) => [b.getAttribute('aria-checked'), b.textContent?.slice(1, 3)]);
    expect(checks).toContainEqual(['false', '輸出']);
    expect(checks).toContainEqual(['true', '素材']);
    await act(async () => menuButton('Timeline').click());
    await act(async () => ([...bar.querySelectorAll('.editor-menu-popover button')].find((b) => b.textContent?.startsWith('Razor Tool')) as HTMLButtonElement).click());
    expect(session.view.tool).toBe('razor');
    expect(bar.querySelector('.editor-menu-popover')).toBeNull();
    await mounted.unmount();
  });
});
