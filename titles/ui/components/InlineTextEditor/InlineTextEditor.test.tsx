// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import { InlineTextEditor } from './InlineTextEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = { id: 't', trackId: 'v1', text: 'abcdef', label: 'abcdef', textRuns: [{ id: 'r', startOffset: 4, endOffset: 6, style: { color: '#ff0000' } }] };
type Draft = typeof clip;

async function editor() {
  const log = { previews: [] as Draft[], commits: [] as Draft[], cancels: 0, selections: [] as unknown[] };
  const mounted = await mount(
    <InlineTextEditor
      clip={clip}
      box={{ x: 0, y: 0, width: 100, height: 50 }}
      canvas={{ width: 1920, height: 1080 }}
      onPreview={(draft) => log.previews.push(draft)}
      onCommit={(draft) => log.commits.push(draft)}
      onCancel={() => (log.cancels += 1)}
      onSelectionChange={(start, end, text) => log.selections.push([start, end, text])}
    />,
  );
  const field = mounted.container.querySelector('textarea')!;
  const type = (value: string, inputType = 'insertText') =>
    act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(field, value);
      field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType }));
    });
  const key = (init: KeyboardEventInit) => act(async () => void field.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })));
  return { mounted, field, log, type, key };
}

describe('InlineTextEditor', () => {
  it('opens focused with the caret at the end, labelled, and marks the page as editing', async () => {
    const { field, mounted } = await editor();
    expect(document.activeElement).toBe(field);
    expect(field.selectionStart).toBe(6);
    expect(field.getAttribute('aria-label')).toBe('直接編輯文字');
    expect(mounted.container.querySelector('[role="group"]')?.getAttribute('aria-label')).toBe('預覽直接改字');
    expect(mounted.container.textContent).toContain('Enter 換行 · Ctrl+Enter 完成 · Esc 取消');
    expect(field.style.textAlign).toBe('left');
    expect(document.body.dataset.inlineTextEditing).toBe('1');
    await mounted.unmount();
    expect(document.body.dataset.inlineTextEditing).toBeUndefined();
  });

  it('previews each change with runs moved, and its own undo brings the earlier draft back', async () => {
    const { log, type } = await editor();
    await type('xabcdef');
    expect(log.previews.at(-1)).toMatchObject({ text: 'xabcdef', textRuns: [{ startOffset: 5, endOffset: 7 }] });
    await type('');
    expect(log.previews.at(-1)).not.toHaveProperty('textRuns');
    await type('xabcdef', 'historyUndo');
    expect(log.previews.at(-1)).toBe(log.previews[0]);
  });

  it('commits with Control+Enter once, leaves plain Enter and composing keys to the field, and cancels with Escape', async () => {
    const first = await editor();
    await first.type('海邊日落');
    await first.key({ key: 'Enter' });
    await first.key({ key: 'Escape', isComposing: true });
    expect(first.log.commits.length + first.log.cancels).toBe(0);
    await first.key({ key: 'Enter', ctrlKey: true });
    await first.key({ key: 'Enter', ctrlKey: true });
    expect(first.log.commits.map((draft) => draft.text)).toEqual(['海邊日落']);
    await first.mounted.unmount();

    const second = await editor();
    await second.key({ key: 'Escape' });
    await act(async () => void document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(second.log).toMatchObject({ cancels: 1, commits: [] });
  });

  it('commits on a press outside the editor, not inside it', async () => {
    const { mounted, log } = await editor();
    await act(async () => void mounted.container.querySelector('.inline-text-editor-hint')!.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(log.commits).toEqual([]);
    await act(async () => void document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(log.commits).toHaveLength(1);
  });

  it("reports the field's selection as it changes, a bare caret too", async () => {
    const { field, log } = await editor();
    // A selection made with the keyboard is reported on the key's release.
    const select = (start: number, end: number) =>
      act(async () => {
        field.setSelectionRange(start, end);
        field.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true, key: 'ArrowRight', shiftKey: true }));
      });
    await select(1, 4);
    expect(log.selections.at(-1)).toEqual([1, 4, 'abcdef']);
    await select(2, 2);
    expect(log.selections.at(-1)).toEqual([2, 2, 'abcdef']);
  });
});
