// @vitest-environment happy-dom
// The cache limit deletes cached files when it is set, so the dialog must hand it on only once the
// user has finished with the field, never for each keystroke on the way to the value.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { mount, type Mounted } from '../root/testing/mount.tsx';
import { SettingsDialog } from './components/SettingsDialog.tsx';
import { createStorageClient } from './storageClient.ts';

let mounted: Mounted | undefined;

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  localStorage.clear();
});

// Opens the dialog on its resources tab and records every cache limit the project is given.
async function openDialog() {
  localStorage.setItem('korvel.settingsTab.v1', JSON.stringify('resources'));
  let project: ProjectDocument = createNewProject(new Date(0));
  const limits: number[] = [];
  mounted = await mount(
    <SettingsDialog
      project={project}
      setProject={(update) => {
        const before = project.softwareSettings.cache.maxSizeGb;
        project = update(project);
        const after = (project.softwareSettings.cache as { maxSizeGb: unknown }).maxSizeGb;
        if (after !== before) limits.push(after as number);
      }}
      autosaveStatus={{ state: 'idle' }}
      cacheStatus={{ state: 'loading' }}
      audioOutputs={{ devices: [], supported: false }}
      onClose={() => undefined}
      storageClient={createStorageClient({ baseUrl: 'http://127.0.0.1:9', fetch: () => Promise.reject(new Error('offline')) })}
      loadAiProviders={() => Promise.resolve({ providers: [] })}
    />,
  );
  const label = [...document.body.querySelectorAll('label')].find((entry) => entry.textContent?.startsWith('容量上限（GB）'));
  const field = label?.querySelector('input[type="number"]') as HTMLInputElement;
  expect(field.value).toBe('5');
  return { field, limits };
}

// Types text one character at a time, as a user does, with the events a browser sends.
async function type(field: HTMLInputElement, text: string): Promise<void> {
  await act(async () => field.focus());
  for (let end = 1; end <= text.length; end += 1) {
    await act(async () => {
      field.dispatchEvent(new KeyboardEvent('keydown', { key: text[end - 1], bubbles: true }));
      field.value = text.slice(0, end);
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keyup', { key: text[end - 1], bubbles: true }));
    });
  }
}

describe('the media cache limit field', () => {
  it.each([
    ['leaving the field', (field: HTMLInputElement) => field.dispatchEvent(new FocusEvent('focusout', { bubbles: true }))],
    ['Enter', (field: HTMLInputElement) => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))],
  ])('sets nothing while "0.5" is typed and sets 0.5 once on %s', async (_name, finish) => {
    const { field, limits } = await openDialog();
    await type(field, '0.5');
    expect(limits).toEqual([]);
    await act(async () => finish(field));
    expect(limits).toEqual([0.5]);
    // Finishing again with the same value deletes nothing more.
    await act(async () => field.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(limits).toEqual([0.5]);
  });

  it('sets the limit when a stepper press is released, even outside the field, and not for a click that only places the caret', async () => {
    const { field, limits } = await openDialog();
    await act(async () => {
      field.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      window.dispatchEvent(new PointerEvent('pointerup'));
    });
    expect(limits).toEqual([]);
    await act(async () => {
      field.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      for (const value of ['5.1', '5.2', '5.3']) {
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    expect(limits).toEqual([]);
    await act(async () => window.dispatchEvent(new PointerEvent('pointerup')));
    expect(limits).toEqual([5.3]);
  });

  it('sets the limit when an arrow key step is released, and never for an empty field', async () => {
    const { field, limits } = await openDialog();
    await act(async () => {
      field.value = '4.9';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keyup', { key: 'ArrowDown', bubbles: true }));
    });
    expect(limits).toEqual([4.9]);
    await act(async () => {
      field.value = '';
      field.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
    });
    expect(limits).toEqual([4.9]);
  });
});
