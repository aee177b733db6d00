// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import type { CaptionTemplate } from '../../../../pages/ui/styleLibrary/captionTemplates.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { makeClip } from '../../timeline/ops/fixtures.ts';
import { CAPTION_CHECK, captionCheckActions } from './captionCheckActions.ts';
import { CaptionCheckDialog } from './CaptionCheckDialog.tsx';

const caption = (extra: Partial<Clip> = {}): Clip => ({ ...makeClip('c', 'v2', 0, 0, 30), text: '出發', label: '', ...extra });

const template: CaptionTemplate = {
  id: 't',
  name: '熱門字幕',
  category: 'trending',
  designCanvas: { width: 3840, height: 2160 },
  sampleText: '範例',
  style: normalizeTextStyle({}),
  enterAnimation: {},
  exitAnimation: {},
  summary: [],
};

describe('the caption check dialog', () => {
  it.each<[string, Partial<Clip>, string]>([
    ['a label', { label: '第一句' }, '字幕檢查：第一句'],
    ['text only', {}, '字幕檢查：出發'],
    ['neither', { text: '' }, '字幕檢查：目前字幕'],
  ])('heads a caption with %s', async (_name, extra, heading) => {
    const clip = caption(extra);
    const mounted = await mount(
      <CaptionCheckDialog clip={clip} captionGroupClipIds={[]} recommendationClips={[clip]} onApplyTemplate={() => undefined} onClose={() => undefined} />,
    );
    expect(document.querySelector('.caption-check-dialog h2')?.textContent).toBe(heading);
    expect(document.querySelector('.caption-check-dialog')?.getAttribute('aria-label')).toBe('字幕檢查');
    expect(document.querySelector('.caption-template-list')).toBeNull();
    await mounted.unmount();
  });

  it('closes from its button and its backdrop but not from a press inside', async () => {
    const onClose = vi.fn();
    const clip = caption();
    const mounted = await mount(
      <CaptionCheckDialog clip={clip} captionGroupClipIds={[]} recommendationClips={[clip]} onApplyTemplate={() => undefined} onClose={onClose} />,
    );
    // A press and its release on the same place, as a click is.
    const press = (element: Element) => {
      element.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      element.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
    };
    await act(async () => press(document.querySelector('.caption-check-dialog-body')!));
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => press(document.querySelector('.caption-check-backdrop')!));
    await act(async () => [...document.querySelectorAll('button')].find((button) => button.textContent === '關閉')!.click());
    expect(onClose).toHaveBeenCalledTimes(2);
    await mounted.unmount();
  });

  it('offers templates for the group only when a caption of it has words', async () => {
    const onApply = vi.fn();
    const clips = [caption(), caption({ id: 'd', text: '  ' })];
    const mounted = await mount(
      <CaptionCheckDialog
        clip={clips[0]}
        captionGroupClipIds={['c', 'd']}
        recommendationClips={clips}
        templates={[template]}
        onApplyTemplate={onApply}
        onClose={() => undefined}
      />,
    );
    await act(async () => (document.querySelector('.caption-template-card') as HTMLButtonElement).click());
    expect(onApply).toHaveBeenCalledWith(['c', 'd'], template);
    await mounted.unmount();
    const blank = await mount(
      <CaptionCheckDialog
        clip={clips[1]}
        captionGroupClipIds={[]}
        recommendationClips={[clips[1]]}
        templates={[template]}
        onApplyTemplate={onApply}
        onClose={() => undefined}
      />,
    );
    expect(document.querySelector('.caption-template-card')).toBeNull();
    await blank.unmount();
  });
});

describe('the caption check action', () => {
  it('runs only while the primary selected clip is a selected text clip', () => {
    const session = createEditorSession({ ...createNewProject(new Date(0)), clips: [caption(), makeClip('v', 'v1', 0, 0, 30)] }, { now: () => 0 });
    const openCaptionCheck = vi.fn();
    const [action] = captionCheckActions;
    const context = { editor: session, ui: { openCaptionCheck } };
    expect(action.id).toBe(CAPTION_CHECK);
    const cases: [string, readonly string[], boolean][] = [
      ['c', ['c'], true],
      ['v', ['v'], false],
      ['c', ['v'], false],
      ['', [], false],
    ];
    for (const [primary, selected, enabled] of cases) {
      session.state.selectedClipId = primary;
      session.state.selectedClipIds = selected;
      expect(action.enabled?.(context)).toBe(enabled);
    }
    session.state.selectedClipId = 'c';
    session.state.selectedClipIds = ['c'];
    action.perform(context, {});
    expect(openCaptionCheck).toHaveBeenCalledWith('c');
    expect(action.enabled?.({ editor: session })).toBe(false);
  });
});
