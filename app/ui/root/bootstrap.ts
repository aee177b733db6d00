import { createElement, Profiler, StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { describeFailure, sendDiagnostic } from '../../../pages/ground/app/diagnostics';
import { installSystemColorPanelBridge } from '../../../pages/ground/bridge/systemColorPanelBridge';
import { installWheelStepping } from './wheelStepping';
import { installRemapLayer } from '../keys/keyLayers';
import { pageKeyRemapStore } from '../keys/keyRemap';

export const HEARTBEAT_MS = 2000;

let heartbeat: ReturnType<typeof setInterval> | undefined;

// The heartbeat tells the local service the page is alive and whether it is seen and focused.
export function startHeartbeat(): void {
  if (heartbeat !== undefined) return;
  heartbeat = setInterval(() => {
    sendDiagnostic('main-heartbeat', undefined, {
      visibilityState: document.visibilityState,
      hasFocus: document.hasFocus(),
    });
  }, HEARTBEAT_MS);
}

function reportUncaughtFailures(): void {
  window.addEventListener('error', (event) => {
    const stack = event.error instanceof Error ? event.error.stack : undefined;
    sendDiagnostic('window-error', event.message || describeFailure(event.error).message, {
      filename: event.filename,
      lineno: event.lineno,
      colno: event.colno,
      stack: stack ?? '',
    });
  });
  window.addEventListener('unhandledrejection', (event) => {
    const { message, stack } = describeFailure(event.reason);
    sendDiagnostic('unhandled-rejection', message, { stack: stack ?? '' });
  });
}

// Runs once per page load, before the first render: page-wide listeners (colour inputs open the
// system colour panel), the diagnostics, then the editor mounted into the root element.
export function bootstrapEditorPage(app: ReactNode, container: HTMLElement | null = document.getElementById('root')): void {
  installWheelStepping();
  installRemapLayer(pageKeyRemapStore());
  installSystemColorPanelBridge();
  sendDiagnostic('main-script-loaded', undefined, { href: location.href, userAgent: navigator.userAgent });
  reportUncaughtFailures();
  startHeartbeat();
  if (!container) return;
  sendDiagnostic('render-start');
  performance.mark('korvel-render-start');
  createRoot(container).render(createElement(StrictMode, null, createElement(Profiler, { id: 'app', onRender: () => undefined }, app)));
  sendDiagnostic('render-dispatched');
}
