// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { fetchLocalService } from '../../../pages/ground/bridge/localService.ts';
import { mount } from '../root/testing/mount.tsx';
import { LOCAL_SERVICE_UNREACHABLE_TEXT, LocalServiceNotice } from './LocalServiceNotice.tsx';

const URL = 'http://127.0.0.1:5174/render/status';

describe('the local service notice', () => {
  it('shows while the service cannot be reached or refuses the page, and goes once it answers', async () => {
    const mounted = await mount(<LocalServiceNotice />);
    const notice = () => mounted.container.querySelector('.local-service-notice')?.textContent ?? null;
    expect(notice()).toBeNull();

    const down = () => Promise.reject(new TypeError('fetch failed'));
    await act(async () => void (await fetchLocalService(URL, {}, { fetch: down, token: 'x' }).catch(() => undefined)));
    expect(notice()).toBe(LOCAL_SERVICE_UNREACHABLE_TEXT);

    await act(async () => void (await fetchLocalService(URL, {}, { fetch: async () => new Response('{}'), token: 'x' })));
    expect(notice()).toBeNull();

    await act(async () => void (await fetchLocalService(URL, {}, { fetch: async () => new Response('{}', { status: 401 }), token: 'x' })));
    expect(notice()).toBe(LOCAL_SERVICE_UNREACHABLE_TEXT);
    // A service that answers with an error of its own is reachable.
    await act(async () => void (await fetchLocalService(URL, {}, { fetch: async () => new Response('{}', { status: 500 }), token: 'x' })));
    expect(notice()).toBeNull();
    await mounted.unmount();
  });
});
