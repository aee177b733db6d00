// @vitest-environment happy-dom
// The cache limit deletes cached files when it is set, and the autosave interval is limited by the
// document, so the dialog must hand either on only once the user has finished with the field, never for
// each keystroke on the way to the value.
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

interface FieldCase {
  readonly tab: string;
  readonly label: string;
  readonly read: (project: ProjectDocument) => unknown;
  readonly shown: string;
}

const CACHE_LIMIT: FieldCase = { tab: 'resources', label: '容量上限（GB）', read: (project) => project.softwareSettings.cache.maxSizeGb, shown: '5' };
const AUTOSAVE_INTERVAL: FieldCase = {
  tab: 'general',
  label: '間隔秒數',
  read: (project) => project.softwareSettings.autosave.intervalSeconds,
  shown: '30',
};

// Opens the dialog on the field's tab and records every value the project is given for it.
async function openDialog(field: FieldCase = CACHE_LIMIT) {
  localStorage.setItem('korvel.settingsTab.v1', JSON.stringify(field.tab));
  let project: ProjectDocument = createNewProject(new Date(0));
  const values: unknown[] = [];
  mounted = await mount(
    <SettingsDialog
      project={project}
      setProject={(update) => {
        const before = field.read(project);
        project = update(project);
        const after = field.read(project);
        if (after !== before) values.push(after);
      }}
      autosaveStatus={{ state: 'idle' }}
      cacheStatus={{ state: 'loading' }}
      audioOutputs={{ devices: [], supported: false }}
      onClose={() => undefined}
      storageClient={createStorageClient({ baseUrl: 'http://127.0.0.1:9', fetch: () => Promise.reject(new Error('offline')) })}
      loadAiProviders={() => Promise.resolve({ providers: [] })}
    />,
  );
  const label = [...document.body.querySelectorAll('label')].find((entry) => entry.textContent?.startsWith(field.label));
  const input = label?.querySelector('input[type="number"]') as HTMLInputElement;
  expect(input.value).toBe(field.shown);
  return { field: input, limits: values };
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

const leave = (field: HTMLInputElement) => field.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
const pressEnter = (field: HTMLInputElement) => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));

describe('the autosave interval field', () => {
  it.each([
    ['leaving the field', leave],
    ['Enter', pressEnter],
  ])('sets nothing while "15" is typed and sets 15 once on %s', async (_name, finish) => {
    const { field, limits } = await openDialog(AUTOSAVE_INTERVAL);
    await type(field, '15');
    expect(limits).toEqual([]);
    expect(field.value).toBe('15');
    await act(async () => finish(field));
    expect(limits).toEqual([15]);
    expect(field.value).toBe('15');
  });
});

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
