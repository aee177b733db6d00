// Colour inputs inside the desktop shell: a click on one opens the system colour panel at its
// colour instead of the web view's own picker, and every colour the user then picks is written into
// that input as if typed there ("input" and "change" fire). One request is pending at a time: a
// click on another input takes the panel over, and colours of an earlier request are dropped.
import { openSystemColorPanel } from './commands/titleCommands';
import { listenEvent, type StopListening } from './desktopEvents';
import { isDesktopRuntime } from './desktopRuntime';

/** The payload of "system-color-panel-change". */
export interface ColorChange {
  readonly requestId: string;
  readonly color: string;
}

/** The current time in base 36, "-", six random base-36 characters. */
export function makeColorRequestId(now: number = Date.now(), random: () => number = Math.random): string {
  let suffix = '';
  for (let i = 0; i < 6; i += 1) suffix += Math.min(35, Math.floor(random() * 36)).toString(36);
  return `${now.toString(36)}-${suffix}`;
}

function isEnabledColorInput(target: EventTarget | null): target is HTMLInputElement {
  const input = target as HTMLInputElement | null;
  return input !== null && typeof input === 'object' && input.tagName === 'INPUT' && input.type === 'color' && !input.disabled;
}

function isColorChange(payload: unknown): payload is ColorChange {
  if (typeof payload !== 'object' || payload === null) return false;
  const { requestId, color } = payload as Record<string, unknown>;
  return typeof requestId === 'string' && typeof color === 'string';
}

export interface ColorPanelBridgeDeps {
  readonly open: (args: { color: string; requestId: string }) => Promise<void>;
  readonly listen: (handler: (payload: unknown) => void) => Promise<StopListening>;
  readonly makeId?: () => string;
}

export interface ColorPanelBridge {
  /** The capturing click handler of the document. */
  readonly onClick: (event: MouseEvent) => void;
  /** The event handler of "system-color-panel-change". */
  readonly onChange: (payload: unknown) => void;
}

/** The bridge's two handlers over the given command and event, without installing anything. */
export function createColorPanelBridge(deps: ColorPanelBridgeDeps): ColorPanelBridge {
  const makeId = deps.makeId ?? (() => makeColorRequestId());
  let pending: { readonly id: string; readonly input: HTMLInputElement } | null = null;

  const onClick = (event: MouseEvent) => {
    const input = event.target;
    if (!isEnabledColorInput(input)) return;
    event.preventDefault();
    const requestId = makeId();
    pending = { id: requestId, input };
    deps.open({ color: input.value || '#ffffff', requestId }).catch(() => {
      if (pending?.id === requestId) pending = null;
    });
  };

  const onChange = (payload: unknown) => {
    if (!isColorChange(payload) || pending === null || payload.requestId !== pending.id) return;
    const { input } = pending;
    if (!input.isConnected || input.value === payload.color) return;
    // The prototype's setter, so that a framework tracking the element's own value sees a change.
    const prototype = Object.getPrototypeOf(input) as object;
    const setter = Object.getOwnPropertyDescriptor(prototype, 'value')?.set;
    if (setter) setter.call(input, payload.color);
    else input.value = payload.color;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };

  void deps.listen(onChange).catch(() => undefined);
  return { onClick, onChange };
}

let installed = false;

/** Installs the bridge on this page once; outside the desktop shell it does nothing. */
export function installSystemColorPanelBridge(): void {
  if (installed || !isDesktopRuntime()) return;
  installed = true;
  const bridge = createColorPanelBridge({
    open: openSystemColorPanel,
    listen: (handler) => listenEvent('system-color-panel-change', handler),
  });
  document.addEventListener('click', bridge.onClick, true);
}
