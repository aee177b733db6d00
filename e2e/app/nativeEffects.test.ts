import { describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// Effect plug-ins in the real editor: the page lists the built-in effects and renders one frame of
// straight RGBA through a native effect, the pixels travelling as raw bytes both ways.

const app = editorTest('korvel-effects-');

interface EffectsAnswer {
  ids: string[];
  matchOk: number;
  replyBytes: number;
  infoLength: number;
  firstPixel: number[];
  unknown: string;
}

describe('native effect plug-ins in the app', () => {
  it('lists the built-in effects and renders a frame through the colour match', async () => {
    const editor = await app.launch();
    const answer = await inPage<EffectsAnswer>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const listed = await bridge.invoke('list_native_effect_plugins', { reload: false });
      const width = 16;
      const height = 16;
      const frame = new Uint8Array(width * height * 4);
      for (let i = 0; i < width * height; i += 1) { frame[i * 4] = 200; frame[i * 4 + 1] = 40; frame[i * 4 + 3] = 255; }
      const headers = (id) => new Headers({ 'x-effect-id': id, 'x-width': String(width), 'x-height': String(height), 'x-time': '0', 'x-params': encodeURIComponent(JSON.stringify({ refA: -0.2 })) });
      const reply = await bridge.invoke('run_native_effect_frame', frame, { headers: headers('korvel.match') });
      const view = new DataView(reply);
      const infoLength = view.getUint32(0, false);
      const pixels = new Uint8Array(reply, 4 + infoLength);
      let unknown = '';
      try {
        await bridge.invoke('run_native_effect_frame', frame, { headers: headers('no-such-effect') });
      } catch (error) {
        unknown = String(error && error.message ? error.message : error);
      }
      const plugins = listed.plugins || [];
      return {
        ids: plugins.map((p) => p.id),
        matchOk: (plugins.find((p) => p.id === 'korvel.match') || {}).ok,
        replyBytes: reply.byteLength,
        infoLength,
        firstPixel: Array.from(pixels.slice(0, 4)),
        unknown,
      };`,
    );
    expect(answer.ids).toContain('korvel.match');
    expect(answer.matchOk).toBe(1);
    expect(answer.infoLength).toBe(0);
    expect(answer.replyBytes).toBe(4 + 16 * 16 * 4);
    // Moving the green-red axis towards green takes red away from a red picture.
    expect(answer.firstPixel[0]).toBeLessThan(200);
    expect(answer.firstPixel[3]).toBe(255);
    expect(answer.unknown).toBe('找不到畫面效果外掛');
  });
});
