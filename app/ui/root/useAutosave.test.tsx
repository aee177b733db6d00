// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document';
import { mount, settle } from './testing/mount';
import { useAutosave, type AutosaveStatus } from './useAutosave';

interface Harness {
  project: { current: ProjectDocument };
  dirty: { current: boolean };
  changeCount: { current: number };
  status: AutosaveStatus;
  saves: ProjectDocument[];
  release: Array<(reply: unknown) => void>;
  fail: Array<(error: unknown) => void>;
}

function makeHarness(): Harness {
  return {
    project: { current: createNewProject(new Date('2026-01-01T00:00:00Z')) },
    dirty: { current: false },
    changeCount: { current: 0 },
    status: { state: 'idle' },
    saves: [],
    release: [],
    fail: [],
  };
}

function Probe({ harness, interval, enabled = true }: { harness: Harness; interval: number; enabled?: boolean }) {
  harness.status = useAutosave(
    {
      project: harness.project,
      dirty: harness.dirty,
      changeCount: harness.changeCount,
      setDirty: (value) => {
        harness.dirty.current = value;
      },
      save: (document) =>
        new Promise((resolve, reject) => {
          harness.saves.push(document);
          harness.release.push(resolve);
          harness.fail.push(reject);
        }),
    },
    { enabled, intervalSeconds: interval },
    true,
  );
  return null;
}

const edit = (harness: Harness) => {
  harness.dirty.current = true;
  harness.changeCount.current += 1;
};

describe('autosave', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    [2, 5],
    [5, 5],
    [30, 30],
  ])('with an interval of %d s saves every %d s and only while dirty', async (interval, seconds) => {
    const harness = makeHarness();
    const view = await mount(<Probe harness={harness} interval={interval} />);
    await act(async () => vi.advanceTimersByTime(seconds * 1000));
    expect(harness.saves).toHaveLength(0);

    edit(harness);
    await act(async () => vi.advanceTimersByTime(seconds * 1000 - 1));
    expect(harness.saves).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(harness.saves).toHaveLength(1);
    expect(harness.status).toEqual({ state: 'saving' });

    await act(async () => harness.release[0]!({ path: '/p/a.kvcut', savedAt: '2026-01-01 10:00:00' }));
    await settle();
    expect(harness.dirty.current).toBe(false);
    expect(harness.status).toEqual({ state: 'saved', path: '/p/a.kvcut', savedAt: '2026-01-01 10:00:00' });
    await act(async () => vi.advanceTimersByTime(seconds * 1000 * 3));
    expect(harness.saves).toHaveLength(1);
    await view.unmount();
  });

  it('never overlaps a slow save, and an edit during it leaves the project dirty', async () => {
    const harness = makeHarness();
    const view = await mount(<Probe harness={harness} interval={5} />);
    edit(harness);
    await act(async () => vi.advanceTimersByTime(5000));
    expect(harness.saves).toHaveLength(1);

    edit(harness);
    await act(async () => vi.advanceTimersByTime(15_000));
    expect(harness.saves).toHaveLength(1);

    await act(async () => harness.release[0]!({ path: '/p/a.kvcut', savedAt: 't' }));
    await settle();
    expect(harness.dirty.current).toBe(true);

    await act(async () => vi.advanceTimersByTime(5000));
    expect(harness.saves).toHaveLength(2);
    await view.unmount();
  });

  it('shows a failed save with its message, or the fallback, and tries again on the next tick', async () => {
    const harness = makeHarness();
    const view = await mount(<Probe harness={harness} interval={5} />);
    edit(harness);
    await act(async () => vi.advanceTimersByTime(5000));
    await act(async () => harness.fail[0]!('磁碟已滿'));
    await settle();
    expect(harness.status).toEqual({ state: 'error', message: '磁碟已滿' });
    expect(harness.dirty.current).toBe(true);

    await act(async () => vi.advanceTimersByTime(5000));
    await act(async () => harness.fail[1]!(''));
    await settle();
    expect(harness.status).toEqual({ state: 'error', message: '自動存檔失敗。' });
    await view.unmount();
  });

  it('stops when turned off and restarts with a changed interval', async () => {
    const harness = makeHarness();
    const view = await mount(<Probe harness={harness} interval={5} enabled={false} />);
    edit(harness);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(harness.saves).toHaveLength(0);
    await view.rerender(<Probe harness={harness} interval={20} />);
    await act(async () => vi.advanceTimersByTime(19_999));
    expect(harness.saves).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(harness.saves).toHaveLength(1);
    await view.unmount();
  });
});
