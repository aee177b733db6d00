// The two page globals the desktop shell injects at document start in every top frame:
//   window.__KORVEL_INTERNALS__  the internal bridge: invoke, builtin, listen, emit, convertFileSrc,
//                                 and dispatchEvent (called by the core to deliver events);
//   window.__KORVEL__            the public face: core, event, window, dialog.
// Transport, as the core's page-scheme handler serves it:
//   POST /ipc/<command>            JSON arguments
//   POST <commandBaseUrl><command> raw bytes with x- headers, on the loopback endpoint (the web
//                                  view moves big bodies far faster over HTTP than over our scheme)
//   POST /event/<name>             JSON payload, delivered to core listeners and every window
//   POST /builtin/<module>/<op>    JSON arguments of a built-in window or dialog operation
// Answers: 200 application/json (a value), 200 application/octet-stream (bytes), any other
// status with a text body (the failure message, which the promise rejects with).
import type { DesktopCommandArgs, DesktopCommandOptions, DesktopEventMessage, DesktopInternals, DesktopPublic, DesktopWindowHandle } from './desktopGlobals';

/** What the shell tells the script about the window it was injected into. */
export interface PageBridgeSettings {
  readonly origin: string;
  readonly windowLabel: string;
  readonly mediaBaseUrl: string;
  readonly commandBaseUrl: string;
  readonly version: string;
  readonly automation: boolean;
}

/** Where the globals go: the page's window, or a plain object with `fetch` in tests. */
export interface PageBridgeScope {
  __KORVEL_INTERNALS__?: DesktopInternals;
  __KORVEL__?: DesktopPublic;
  fetch(url: string, init: { method: string; body: BodyInit | null; headers: Record<string, string> }): Promise<Response>;
}

type EventHandler = (message: DesktopEventMessage) => void;

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof (error as { message?: unknown }).message === 'string') return (error as { message: string }).message;
  return String(error);
}

function isBytes(value: unknown): value is ArrayBuffer | ArrayBufferView {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

function plainHeaders(given: DesktopCommandOptions['headers']): Record<string, string> {
  const headers: Record<string, string> = {};
  if (!given) return headers;
  if (typeof Headers !== 'undefined' && given instanceof Headers) {
    given.forEach((value, name) => {
      headers[name] = value;
    });
  } else {
    const record = given as Record<string, string>;
    for (const name of Object.keys(record)) headers[name] = String(record[name]);
  }
  return headers;
}

/** Defines both globals on `scope` unless the internal one is already there. */
export function installPageBridge(scope: PageBridgeScope, givenSettings: PageBridgeSettings): void {
  if (scope.__KORVEL_INTERNALS__) return;
  const settings = Object.freeze(givenSettings);
  const listeners = new Map<string, Map<number, EventHandler>>();
  let nextListenerId = 1;

  async function post(path: string | null, body: BodyInit, headers: Record<string, string>, url?: string): Promise<unknown> {
    let response: Response;
    try {
      response = await scope.fetch(url || settings.origin + path, { method: 'POST', body, headers });
    } catch (error) {
      throw failureText(error);
    }
    if (!response.ok) throw await response.text();
    const type = (response.headers.get('content-type') || '').toLowerCase();
    if (type.startsWith('application/json')) return response.json();
    return response.arrayBuffer();
  }

  function invoke<T>(command: string, args?: DesktopCommandArgs, options?: DesktopCommandOptions): Promise<T> {
    const headers = plainHeaders(options && options.headers);
    if (isBytes(args)) {
      headers['Content-Type'] = 'application/octet-stream';
      headers['x-korvel-window'] = settings.windowLabel;
      return post(null, args as BodyInit, headers, settings.commandBaseUrl + encodeURIComponent(command)) as Promise<T>;
    }
    headers['Content-Type'] = 'application/json';
    return post('/ipc/' + encodeURIComponent(command), JSON.stringify(args === undefined ? {} : args), headers) as Promise<T>;
  }

  function builtin<T>(module: string, operation: string, args?: unknown): Promise<T> {
    return post('/builtin/' + encodeURIComponent(module) + '/' + encodeURIComponent(operation), JSON.stringify(args === undefined ? {} : args), {
      'Content-Type': 'application/json',
    }) as Promise<T>;
  }

  function listen<T>(event: string, handler: (message: DesktopEventMessage<T>) => void): Promise<() => void> {
    let handlers = listeners.get(event);
    if (!handlers) {
      handlers = new Map();
      listeners.set(event, handlers);
    }
    const id = nextListenerId++;
    handlers.set(id, handler as EventHandler);
    return Promise.resolve(function unlisten() {
      const current = listeners.get(event);
      if (!current) return;
      current.delete(id);
      if (current.size === 0) listeners.delete(event);
    });
  }

  function once<T>(event: string, handler: (message: DesktopEventMessage<T>) => void): Promise<() => void> {
    let stop: (() => void) | null = null;
    let fired = false;
    const started = listen<T>(event, (message) => {
      if (fired) return;
      fired = true;
      if (stop) stop();
      handler(message);
    });
    return started.then((unlisten) => {
      stop = unlisten;
      if (fired) unlisten();
      return unlisten;
    });
  }

  function emit(event: string, payload?: unknown): Promise<void> {
    return post('/event/' + encodeURIComponent(event), JSON.stringify(payload === undefined ? null : payload), {
      'Content-Type': 'application/json',
    }).then(() => undefined);
  }

  function dispatchEvent(event: string, payload: unknown): void {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const [id, handler] of Array.from(handlers)) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function convertFileSrc(path: string): string {
    return settings.mediaBaseUrl + '?path=' + encodeURIComponent(String(path)).replace(/%2F/g, '/');
  }

  const internals: DesktopInternals = Object.freeze({
    origin: settings.origin,
    windowLabel: settings.windowLabel,
    mediaBaseUrl: settings.mediaBaseUrl,
    version: settings.version,
    automation: settings.automation,
    invoke,
    builtin,
    listen,
    once,
    emit,
    dispatchEvent,
    convertFileSrc,
  });

  function currentWindow(): DesktopWindowHandle {
    const call = <T>(operation: string, args?: unknown) => builtin<T>('window', operation, args);
    return Object.freeze({
      label: settings.windowLabel,
      title: () => call<string>('title'),
      setTitleBarStyle: (style: string) => call<void>('set_title_bar_style', { style }),
      isFullscreen: () => call<boolean>('is_fullscreen'),
      setFullscreen: (value: boolean) => call<void>('set_fullscreen', { value: Boolean(value) }),
      isMaximized: () => call<boolean>('is_maximized'),
      toggleMaximize: () => call<void>('internal_toggle_maximize'),
      startDragging: () => call<void>('start_dragging'),
    });
  }

  const desktopPublic: DesktopPublic = Object.freeze({
    core: Object.freeze({ invoke, convertFileSrc }),
    event: Object.freeze({ listen, once, emit }),
    window: Object.freeze({ getCurrentWindow: currentWindow }),
    dialog: Object.freeze({
      open: (options?: object) => builtin<string | string[] | null>('dialog', 'open', options || {}),
      save: (options?: object) => builtin<string | null>('dialog', 'save', options || {}),
      message: (message: string, options?: string | object) => {
        const given = typeof options === 'string' ? { title: options } : options || {};
        return builtin<string | null>('dialog', 'message', Object.assign({}, given, { message: String(message) }));
      },
    }),
  });

  Object.defineProperty(scope, '__KORVEL_INTERNALS__', { value: internals, enumerable: false });
  Object.defineProperty(scope, '__KORVEL__', { enumerable: false, value: desktopPublic });
}
