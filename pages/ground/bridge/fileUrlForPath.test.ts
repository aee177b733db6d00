import { describe, expect, it } from 'vitest';
import type { DesktopGlobalScope, DesktopInternals } from './desktopGlobals';
import { fileUrlForPath } from './fileUrlForPath';

const mediaBaseUrl = 'http://127.0.0.1:40123/media/0f1e2d';

function shellScope(): DesktopGlobalScope {
  return { __KORVEL_INTERNALS__: { mediaBaseUrl } as DesktopInternals };
}

describe('fileUrlForPath', () => {
  it.each([
    ['/home/u/clip.mp4', `${mediaBaseUrl}?path=/home/u/clip.mp4`],
    ['/home/u/我的 影片#1.mp4', `${mediaBaseUrl}?path=/home/u/%E6%88%91%E7%9A%84%20%E5%BD%B1%E7%89%87%231.mp4`],
    ['/tmp/a&b?c=d.wav', `${mediaBaseUrl}?path=/tmp/a%26b%3Fc%3Dd.wav`],
  ])('inside the shell points %s at the media endpoint', (path, want) => {
    expect(fileUrlForPath(path, shellScope())).toBe(want);
  });

  it('outside the shell asks the local service', () => {
    expect(fileUrlForPath('/home/u/a b.mp4', {})).toBe('http://127.0.0.1:5174/media?path=%2Fhome%2Fu%2Fa%20b.mp4');
  });

  it('round-trips the path through URL parsing', () => {
    const path = '/media/card/DCIM/片段 100%.MP4';
    const url = new URL(fileUrlForPath(path, shellScope()));
    expect(url.searchParams.get('path')).toBe(path);
  });
});
