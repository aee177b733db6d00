import { describe, expect, it } from 'vitest';
import { isFromHost, postToHost } from './hostChannel.ts';

// Windows as far as the channel looks at them: who is whose parent.
const framed = () => {
  const parent = {} as Window;
  const page = { parent } as Window;
  return { page, parent };
};
const unframed = () => {
  const page = {} as { parent: Window } & Window;
  page.parent = page;
  return { page, parent: page };
};
const from = (source: unknown) => ({ source }) as MessageEvent;

describe('isFromHost', () => {
  it.each([
    { name: 'the embedding window of a framed page', setup: framed, source: (w: { parent: Window }) => w.parent, host: true },
    { name: 'the page itself, framed', setup: framed, source: (w: { page: Window }) => w.page, host: true },
    { name: 'the page itself, not framed', setup: unframed, source: (w: { page: Window }) => w.page, host: true },
    { name: 'no source (delivered by the web view)', setup: unframed, source: () => null, host: true },
    { name: 'a frame inside the page', setup: framed, source: () => ({}) as Window, host: false },
    { name: 'a popup or the opener of a page that is not framed', setup: unframed, source: () => ({}) as Window, host: false },
  ])('$name: $host', ({ setup, source, host }) => {
    const windows = setup();
    expect(isFromHost(from(source(windows)), windows.page)).toBe(host);
  });
});

describe('postToHost', () => {
  it('hands the message to the host, and drops it without a host or when the host throws', () => {
    const received: object[] = [];
    postToHost({ type: 'ready' }, { uxpHost: { postMessage: (message: object) => received.push(message) } } as unknown as Window);
    expect(received).toEqual([{ type: 'ready' }]);
    expect(() => postToHost({ type: 'ready' }, {} as Window)).not.toThrow();
    const throwing = {
      uxpHost: {
        postMessage: () => {
          throw new Error('gone');
        },
      },
    } as unknown as Window;
    expect(() => postToHost({ type: 'ready' }, throwing)).not.toThrow();
  });
});
