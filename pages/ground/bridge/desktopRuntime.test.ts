import { describe, expect, it } from 'vitest';
import type { DesktopGlobalScope, DesktopInternals, DesktopPublic } from './desktopGlobals';
import { desktopRefusal, failureMessage, hasDesktopInternals, isDesktopRuntime } from './desktopRuntime';

const internals = {} as DesktopInternals;
const publicFace = {} as DesktopPublic;

describe('isDesktopRuntime', () => {
  it.each<[string, DesktopGlobalScope, boolean, boolean]>([
    ['plain browser page', { location: { protocol: 'http:' } }, false, false],
    ['no location at all', {}, false, false],
    ['internal bridge global', { __KORVEL_INTERNALS__: internals }, true, true],
    ['public bridge global only', { __KORVEL__: publicFace }, true, false],
    ['page served by the shell scheme, globals not there', { location: { protocol: 'korvel:' } }, true, false],
  ])('%s', (_name, scope, desktop, internal) => {
    expect(isDesktopRuntime(scope)).toBe(desktop);
    expect(hasDesktopInternals(scope)).toBe(internal);
  });
});

describe('messages', () => {
  it('refusal names the feature and the desktop version', () => {
    expect(desktopRefusal('開啟專案')).toBe('開啟專案 需要在 柯維迅裁 桌面版裡執行。');
  });

  it.each<[string, unknown, string]>([
    ['a command message string', '找不到專案檔', '找不到專案檔'],
    ['an Error', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['an object with a message', { message: 'bad' }, 'bad'],
    ['anything else', 42, '42'],
  ])('failureMessage of %s', (_name, reason, want) => {
    expect(failureMessage(reason)).toBe(want);
  });
});
