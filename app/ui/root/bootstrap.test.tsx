// @vitest-environment happy-dom
import { act } from 'react';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { bootstrapEditorPage } from './bootstrap';

interface Posted {
  type: string;
  runtime: string;
  message?: string;
  data?: Record<string, unknown>;
}

describe('page bootstrap', () => {
  const posted: Posted[] = [];
  let container: HTMLElement;

  beforeAll(async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      if (new URL(String(url)).pathname === '/agent/app/events') posted.push(JSON.parse(String(init?.body)) as Posted);
      return new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    container = document.createElement('div');
    document.body.appendChild(container);
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    await act(async () => bootstrapEditorPage(<p className="mounted">編輯器</p>, container));
  });

  afterAll(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const types = () => posted.map((event) => event.type);

  it('reports loading and rendering in order and mounts the editor', async () => {
    await act(async () => vi.advanceTimersByTime(0));
    expect(types().slice(0, 3)).toEqual(['main-script-loaded', 'render-start', 'render-dispatched']);
    expect(posted[0]!.data).toEqual({ href: location.href, userAgent: navigator.userAgent });
    expect(posted.every((event) => event.runtime === 'browser')).toBe(true);
    expect(container.querySelector('.mounted')?.textContent).toBe('編輯器');
  });

  it('sends a heartbeat every two seconds with visibility and focus', async () => {
    const before = types().filter((type) => type === 'main-heartbeat').length;
    await act(async () => vi.advanceTimersByTime(1999));
    expect(types().filter((type) => type === 'main-heartbeat')).toHaveLength(before);
    await act(async () => vi.advanceTimersByTime(1 + 4000));
    const beats = posted.filter((event) => event.type === 'main-heartbeat');
    expect(beats).toHaveLength(before + 3);
    expect(Object.keys(beats.at(-1)!.data!).sort()).toEqual(['hasFocus', 'visibilityState']);
  });

  it('reports uncaught errors and unhandled rejections', async () => {
    const failure = new Error('畫面壞了');
    window.dispatchEvent(new ErrorEvent('error', { message: '畫面壞了', filename: 'main.js', lineno: 3, colno: 9, error: failure }));
    const rejection = new Event('unhandledrejection') as Event & { reason?: unknown };
    rejection.reason = new Error('沒接住');
    window.dispatchEvent(rejection);
    await act(async () => vi.advanceTimersByTime(0));
    const error = posted.find((event) => event.type === 'window-error');
    expect(error).toMatchObject({ message: '畫面壞了', data: { filename: 'main.js', lineno: 3, colno: 9 } });
    expect(String(error!.data!.stack)).toContain('畫面壞了');
    expect(posted.find((event) => event.type === 'unhandled-rejection')).toMatchObject({ message: '沒接住' });
  });

  it('steps a number field with the wheel unless the page was scrolling a moment ago', async () => {
    document.body.innerHTML = `
      <label id="holder">音量 <input id="volume" type="number" step="0.5" min="0" max="10" value="1.5"></label>
      <div id="page">文字</div>`;
    const field = document.getElementById('volume') as HTMLInputElement;
    const inputs: string[] = [];
    field.addEventListener('input', () => inputs.push(field.value));
    const wheel = (target: Element, deltaY: number, shiftKey = false) => {
      const event = new WheelEvent('wheel', { deltaY, deltaMode: 0, bubbles: true, cancelable: true });
      Object.defineProperty(event, 'shiftKey', { value: shiftKey });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    };

    vi.advanceTimersByTime(1000);
    expect(wheel(field, -100)).toBe(true);
    expect(field.value).toBe('2');
    expect(wheel(document.getElementById('holder')!, -100, true)).toBe(true);
    expect(field.value).toBe('7');

    // A scroll that passes over the field keeps scrolling.
    expect(wheel(document.getElementById('page')!, 40)).toBe(false);
    vi.advanceTimersByTime(200);
    expect(wheel(field, -100)).toBe(false);
    vi.advanceTimersByTime(200);
    expect(wheel(field, -100)).toBe(false);
    expect(field.value).toBe('7');
    vi.advanceTimersByTime(400);
    expect(wheel(field, 100)).toBe(true);
    expect(field.value).toBe('6.5');

    field.disabled = true;
    vi.advanceTimersByTime(1000);
    expect(wheel(field, -100)).toBe(false);
    expect(inputs).toEqual(['2', '7', '6.5']);
  });
});
