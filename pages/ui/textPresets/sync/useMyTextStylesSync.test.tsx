// @vitest-environment happy-dom
import { act, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import { normalizeTextStylePreset, type TextStylePreset } from '../textPresets.ts';
import { userStylePresets, type MyTextStylesClient, type ServiceStyleList, type SyncedProject } from './myTextStylesSync.ts';
import { useMyTextStylesSync } from './useMyTextStylesSync.ts';

const preset = (presetId: string) => normalizeTextStylePreset({ presetId, presetName: presetId, updatedAt: '2025-01-01T00:00:00.000Z' }, 0);
const projectOf = (id: string, users: readonly TextStylePreset[]): SyncedProject => ({ id, softwareSettings: { textPresets: { textStyles: users, textMotions: [] } } });

// A service kept in memory that notes each call.
function memoryService(initial?: readonly TextStylePreset[]) {
  let stored = initial;
  const calls: string[] = [];
  const client: MyTextStylesClient = {
    fetchStyles: async (): Promise<ServiceStyleList> => {
      calls.push('GET');
      return { exists: stored !== undefined, styles: stored ?? [] };
    },
    replaceStyles: async (styles) => {
      calls.push(`POST ${styles.map((entry) => entry.presetId).join(',')}`);
      stored = styles;
      return true;
    },
  };
  return { client, calls };
}

function pageWith(client: MyTextStylesClient, first: SyncedProject) {
  const page: { project: SyncedProject; setProject?: (project: SyncedProject) => void } = { project: first };
  function Page() {
    const [project, setProject] = useState(first);
    page.project = project;
    page.setProject = setProject;
    useMyTextStylesSync(project, setProject, { client });
    return null;
  }
  return { page, Page };
}

describe('useMyTextStylesSync', () => {
  it('pulls when a project opens, on focus and on becoming visible, and uploads each change', async () => {
    const service = memoryService();
    const { page, Page } = pageWith(service.client, projectOf('p1', [preset('a')]));
    const mounted = await mount(<Page />);
    await settle();
    expect(service.calls).toEqual(['GET', 'POST a']);

    await act(async () => page.setProject!(projectOf('p1', [preset('a'), preset('b')])));
    await settle();
    expect(service.calls.slice(2)).toEqual(['POST a,b']);

    await act(async () => void window.dispatchEvent(new Event('focus')));
    await settle();
    await act(async () => void document.dispatchEvent(new Event('visibilitychange')));
    await settle();
    expect(service.calls.slice(3)).toEqual(['GET', 'GET']);

    // Another project: compared first, then it holds the service's presets beside its own.
    await act(async () => page.setProject!(projectOf('p2', [preset('c')])));
    await settle();
    await settle();
    expect(service.calls.slice(5)).toEqual(['GET', 'POST c,a,b']);
    expect(userStylePresets(page.project).map((entry) => entry.presetId)).toEqual(['c', 'a', 'b']);

    await mounted.unmount();
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(service.calls).toHaveLength(7);
  });

  it('reads and sends nothing while switched off', async () => {
    const service = memoryService([preset('x')]);
    function Page() {
      const [project, setProject] = useState(projectOf('p1', [preset('a')]));
      useMyTextStylesSync(project, setProject, { client: service.client, enabled: false });
      return null;
    }
    const mounted = await mount(<Page />);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(service.calls).toEqual([]);
    await mounted.unmount();
  });
});
