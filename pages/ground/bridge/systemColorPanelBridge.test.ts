// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createColorPanelBridge, installSystemColorPanelBridge, makeColorRequestId } from './systemColorPanelBridge';
import { installFakeShell } from './testing/fakeShell';

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function colorInput(value = '#000000'): HTMLInputElement {
  const input = document.createElement('input');
  input.type = 'color';
  input.value = value;
  document.body.append(input);
  return input;
}

function fired(input: HTMLInputElement): string[] {
  const events: string[] = [];
  for (const type of ['input', 'change']) input.addEventListener(type, () => events.push(`${type}:${input.value}`));
  return events;
}

function bridgeWithIds(open: (args: { color: string; requestId: string }) => Promise<void> = async () => undefined) {
  let count = 0;
  const opened: { color: string; requestId: string }[] = [];
  const bridge = createColorPanelBridge({
    open: (args) => {
      opened.push(args);
      return open(args);
    },
    listen: async () => () => undefined,
    makeId: () => `r${(count += 1)}`,
  });
  const click = (target: EventTarget) => {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'target', { value: target });
    bridge.onClick(event);
    return event;
  };
  return { bridge, opened, click };
}

describe('the colour panel bridge', () => {
  it('makes request ids of the time in base 36 and six random base-36 characters', () => {
    expect(makeColorRequestId(36 ** 3, () => 0.5)).toBe('1000-iiiiii');
    expect(makeColorRequestId(0, () => 0.9999999)).toMatch(/^0-z{6}$/);
    expect(makeColorRequestId()).toMatch(/^[0-9a-z]+-[0-9a-z]{6}$/);
  });

  it('takes a click on an enabled colour input over and opens the panel at its colour', () => {
    const { opened, click } = bridgeWithIds();
    const input = colorInput('#12ab34');
    const event = click(input);
    expect(event.defaultPrevented).toBe(true);
    expect(opened).toEqual([{ color: '#12ab34', requestId: 'r1' }]);

    const disabled = colorInput();
    disabled.disabled = true;
    const text = document.createElement('input');
    expect(click(disabled).defaultPrevented).toBe(false);
    expect(click(text).defaultPrevented).toBe(false);
    expect(click(document.body).defaultPrevented).toBe(false);
    expect(opened).toHaveLength(1);
  });

  it('opens at white when the input has no value', () => {
    const { opened, click } = bridgeWithIds();
    const input = colorInput();
    Object.defineProperty(input, 'value', { value: '', configurable: true });
    click(input);
    expect(opened[0]?.color).toBe('#ffffff');
  });

  it('writes the colours of the pending request only, firing input and change', () => {
    const { bridge, click } = bridgeWithIds();
    const first = colorInput('#000000');
    const second = colorInput('#000000');
    const firstEvents = fired(first);
    const secondEvents = fired(second);
    click(first);
    click(second);
    bridge.onChange({ requestId: 'r1', color: '#ff0000' });
    bridge.onChange({ requestId: 'r2', color: '#00aaff' });
    bridge.onChange({ requestId: 'r2', color: '#00aaff' });
    bridge.onChange({ requestId: 'r2' });
    bridge.onChange(null);
    expect(first.value).toBe('#000000');
    expect(firstEvents).toEqual([]);
    expect(second.value).toBe('#00aaff');
    expect(secondEvents).toEqual(['input:#00aaff', 'change:#00aaff']);
  });

  it('leaves an input that has left the document alone', () => {
    const { bridge, click } = bridgeWithIds();
    const input = colorInput('#000000');
    const events = fired(input);
    click(input);
    input.remove();
    bridge.onChange({ requestId: 'r1', color: '#ffffff' });
    expect(input.value).toBe('#000000');
    expect(events).toEqual([]);
  });

  it('forgets the pending input when the command fails', async () => {
    const { bridge, click } = bridgeWithIds(() => Promise.reject('指令 open_system_color_panel 尚未提供'));
    const input = colorInput('#000000');
    click(input);
    await settle();
    bridge.onChange({ requestId: 'r1', color: '#ffffff' });
    expect(input.value).toBe('#000000');
  });

  it('is installed once, inside the desktop shell only, and answers the shell event', async () => {
    installSystemColorPanelBridge();
    const input = colorInput('#000000');
    input.click();
    const shell = installFakeShell();
    installSystemColorPanelBridge();
    installSystemColorPanelBridge();
    await settle();
    expect(shell.listening('system-color-panel-change')).toBe(1);
    input.click();
    await settle();
    expect(shell.calls).toHaveLength(1);
    const [call] = shell.calls;
    expect(call?.command).toBe('open_system_color_panel');
    const { requestId } = call?.args as { requestId: string };
    shell.dispatch('system-color-panel-change', { requestId, color: '#abcdef' });
    expect(input.value).toBe('#abcdef');
  });
});
