// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../app/ui/root/testing/mount';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../editor/editorSession.ts';

vi.mock('../../../pages/ground/bridge/desktopRuntime.ts', () => ({ isDesktopRuntime: () => true }));
vi.mock('../../../pages/ground/bridge/commands/titleCommands.ts', () => ({
  loadInstalledTextPacks: () => Promise.resolve({ schemaVersion: 1, packs: [] }),
  saveInstalledTextPacks: (library: unknown) => Promise.resolve(library),
  listSystemFontFamilies: () => Promise.resolve(['Noto Sans CJK TC']),
  inspectTextPackPreviewAsset: () => Promise.resolve({ status: 'missing' }),
}));

const { StyleLibraryHost } = await import('./StyleLibraryHost.tsx');

const binding = { packId: 'korvel-pack-brand-impact', packName: '柯維·青綠重擊', packVersion: '1.0.0', editableDomains: ['content' as const, 'colors' as const] };
const caption = (id: string, start: number, bound: boolean): Clip => ({
  id,
  assetId: `asset_${id}`,
  trackId: 'v2',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  text: id,
  source: 'user',
  textStyle: normalizeTextStyle({ fontSize: 60 }),
  ...(bound ? { textPackBinding: binding } : {}),
});

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function host(batch: boolean, selected: readonly string[]) {
  const clips = [caption('a', 0, true), caption('b', 30, true), caption('c', 60, true)];
  const session = createEditorSession(
    { ...createNewProject(new Date(0)), fps: 30, tracks: ['v2', 'v1'].map((id) => newTrack(id)), clips },
    { now: () => 1_700_000_000_000 },
  );
  session.timeline.context.setSelection(selected[0] ?? '', selected);
  mounted = await mount(<StyleLibraryHost session={session} batch={batch} onManagePacks={() => undefined} onManagePresets={() => undefined} />);
  await settle();
  const line = () => mounted!.container.querySelector<HTMLElement>('.style-library-binding');
  const bound = () => session.state.document.clips.filter((clip) => clip.textPackBinding).map((clip) => clip.id);
  return { session, line, bound };
}

describe('the pack line of the style library', () => {
  it('detaches every selected caption at once, and the primary one alone without a wider selection', async () => {
    const wide = await host(false, ['a', 'b']);
    expect(wide.line()?.textContent).toContain('來源：柯維·青綠重擊開放修改：文字內容、顏色效果');
    await act(async () => wide.line()!.querySelector('button')!.click());
    expect(wide.bound()).toEqual(['c']);
    expect(wide.session.state.statusMessage).toBe('已解除 2 段文字的 Pack 保護；可用一次 Undo 還原。');
    await act(async () => wide.session.timeline.handleUndo());
    expect(wide.bound()).toEqual(['a', 'b', 'c']);
    await mounted!.unmount();
    mounted = undefined;

    const single = await host(false, ['b']);
    await act(async () => single.line()!.querySelector('button')!.click());
    expect(single.bound()).toEqual(['a', 'c']);
  });

  it('is left out of the inspector’s panel over several captions', async () => {
    const batch = await host(true, ['a', 'b']);
    expect(mounted!.container.querySelector('.style-library')).not.toBeNull();
    expect(batch.line()).toBeNull();
  });
});
