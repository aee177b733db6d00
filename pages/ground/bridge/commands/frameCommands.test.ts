import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../testing/fakeShell';
import { parsePluginFrameReply, runEffectPluginFrame, runNativeEffectFrame } from './previewCommands';

afterEach(() => {
  vi.unstubAllGlobals();
});

/** A frame reply as the core lays it out: u32 little-endian info length, info text, pixels. */
function frameReply(info: string, pixels: number[]): ArrayBuffer {
  const infoBytes = new TextEncoder().encode(info);
  const reply = new Uint8Array(4 + infoBytes.length + pixels.length);
  new DataView(reply.buffer).setUint32(0, infoBytes.length, true);
  reply.set(infoBytes, 4);
  reply.set(pixels, 4 + infoBytes.length);
  return reply.buffer;
}

describe('parsePluginFrameReply', () => {
  it('splits the remark from the pixels', () => {
    const reply = parsePluginFrameReply(frameReply('銳利化 ok', [1, 2, 3, 4]));
    expect(reply.info).toBe('銳利化 ok');
    expect(Array.from(reply.pixels)).toEqual([1, 2, 3, 4]);
  });

  it('takes an empty remark', () => {
    const reply = parsePluginFrameReply(frameReply('', [9, 9, 9, 9]));
    expect(reply.info).toBe('');
    expect(reply.pixels.length).toBe(4);
  });

  it.each<[string, ArrayBuffer, string]>([
    ['shorter than the header', new Uint8Array([1, 0, 0]).buffer, '外掛回應不完整：缺少資料標頭。'],
    ['an info length past the end', new Uint8Array([200, 0, 0, 0, 65]).buffer, '外掛回應畫面長度不符，無法顯示。'],
    ['an info length near 2^32', new Uint8Array([255, 255, 255, 255]).buffer, '外掛回應說明超出協定大小。'],
  ])('refuses a reply %s', (_name, reply, message) => {
    expect(() => parsePluginFrameReply(reply)).toThrow(message);
  });

  it('holds a frame of the given size to exactly its bytes', () => {
    const frame = Array.from({ length: 16 * 16 * 4 }, () => 5);
    expect(parsePluginFrameReply(frameReply('', frame), 16, 16).info).toBe('');
    expect(() => parsePluginFrameReply(frameReply('', frame.slice(1)), 16, 16)).toThrow('外掛回應畫面長度不符，無法顯示。');
  });
});

describe('frame commands', () => {
  const pixels = new Uint8Array(16 * 16 * 4).fill(7);

  it('a native effect frame sends its bytes with the parameters in x- headers', async () => {
    const shell = installFakeShell(() => frameReply('', Array.from(pixels)));
    const reply = await runNativeEffectFrame({
      effectId: 'glow',
      width: 16,
      height: 16,
      params: { amount: 0.5, label: '光暈 100%' },
      frame: pixels,
    });
    expect(reply.pixels.length).toBe(pixels.length);
    const call = shell.calls[0];
    expect(call.command).toBe('run_native_effect_frame');
    expect(call.args).toBe(pixels);
    expect(call.headers).toEqual({
      'x-effect-id': 'glow',
      'x-width': '16',
      'x-height': '16',
      'x-time': '0',
      'x-params': '%7B%22amount%22%3A0.5%2C%22label%22%3A%22%E5%85%89%E6%9A%88%20100%25%22%7D',
    });
    expect(JSON.parse(decodeURIComponent(call.headers!['x-params']))).toEqual({ amount: 0.5, label: '光暈 100%' });
  });

  it('an exec plug-in call sends frame count and index', async () => {
    const shell = installFakeShell(() => frameReply('done', Array.from(pixels)));
    const reply = await runEffectPluginFrame({
      pluginId: 'com.example.blur',
      width: 16,
      height: 16,
      frameCount: 3,
      frameIndex: 1,
      params: { _pixelOrder: 'bgra' },
      frames: new Uint8Array(3 * 16 * 16 * 4),
    });
    expect(reply.info).toBe('done');
    expect(shell.calls[0].headers).toMatchObject({ 'x-plugin-id': 'com.example.blur', 'x-frames': '3', 'x-frame-index': '1' });
  });

  it('an id the headers cannot carry gets the core message before anything is sent', async () => {
    const shell = installFakeShell(() => frameReply('', []));
    await expect(runNativeEffectFrame({ effectId: '光暈', width: 16, height: 16, params: {}, frame: pixels })).rejects.toBe('缺少標頭 x-effect-id');
    expect(shell.calls).toEqual([]);
  });

  it('a JSON answer where frame bytes were expected is refused', async () => {
    installFakeShell(() => ({ ok: true }));
    await expect(runNativeEffectFrame({ effectId: 'glow', width: 16, height: 16, params: {}, frame: pixels })).rejects.toBe(
      'run_native_effect_frame answered no frame bytes',
    );
  });

  it('the core message of a refused frame passes unchanged', async () => {
    installFakeShell(() => {
      throw '畫面資料長度不符：收到 1023 預期 1024';
    });
    await expect(runNativeEffectFrame({ effectId: 'glow', width: 16, height: 16, params: {}, frame: pixels })).rejects.toBe('畫面資料長度不符：收到 1023 預期 1024');
  });
});
