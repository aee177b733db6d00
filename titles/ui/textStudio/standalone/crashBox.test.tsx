// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import { CRASH_BOX_ID, installTextStudioCrashBox, rejectionText, windowErrorText } from './crashBox.ts';
import { StudioErrorBoundary } from './StudioErrorBoundary.tsx';

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('the crash box', () => {
  it.each([
    { name: 'message only', stack: undefined, filename: undefined, lineno: undefined, want: '字卡工作室出錯：boom\n' },
    { name: 'with stack', stack: 'Error: boom\n  at f', filename: undefined, lineno: undefined, want: '字卡工作室出錯：boom\nError: boom\n  at f\n' },
    { name: 'with source', stack: undefined, filename: 'app.js', lineno: 12, want: '字卡工作室出錯：boom\n@ app.js:12\n' },
  ])('writes a window error: $name', ({ stack, filename, lineno, want }) => {
    expect(windowErrorText('boom', stack, filename, lineno)).toBe(want);
  });

  it('writes a rejection as its stack, or its text', () => {
    const error = new Error('lost');
    expect(rejectionText(error)).toBe(`${error.stack}\n`);
    expect(rejectionText('plain reason')).toBe('plain reason\n');
  });

  it('is created on the first error, appends every later one, and is published for the page', () => {
    const show = installTextStudioCrashBox(window);
    expect(document.getElementById(CRASH_BOX_ID)).toBeNull();
    window.dispatchEvent(new ErrorEvent('error', { message: 'first', filename: 'main.js', lineno: 3 }));
    expect(window.__textStudioShowError).toBe(show);
    window.__textStudioShowError?.('second\n');
    const box = document.getElementById(CRASH_BOX_ID)!;
    expect(box.tagName).toBe('PRE');
    expect(box.textContent).toBe('字卡工作室出錯：first\n@ main.js:3\nsecond\n');
    expect(box.style.position).toBe('fixed');
    expect(box.style.maxHeight).toBe('45vh');
    expect(document.querySelectorAll(`#${CRASH_BOX_ID}`)).toHaveLength(1);
  });
});

describe('StudioErrorBoundary', () => {
  it('shows the failure, reports it, and draws the studio again on 再試一次', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let fail = true;
    const Studio = () => {
      if (fail) throw new Error('stage broke');
      return <p>studio</p>;
    };
    const reports: string[] = [];
    const { container } = await mount(
      <StudioErrorBoundary report={(text) => reports.push(text)}>
        <Studio />
      </StudioErrorBoundary>,
    );
    expect(container.textContent).toContain('字卡工作室出錯了');
    expect(container.textContent).toContain('stage broke');
    expect(reports[0]).toMatch(/^字卡工作室出錯：stage broke\n/);
    expect(reports[0]).toContain('Studio');
    fail = false;
    await act(async () => container.querySelector('button')!.click());
    expect(container.textContent).toBe('studio');
  });
});
