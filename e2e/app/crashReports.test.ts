import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// The real editor answering the page's crash-report and media-engine commands.

const app = editorTest('korvel-crash-');

interface CrashLogInfo {
  path: string;
  name: string;
  modifiedSecs: number;
  kind: string;
}

describe('crash reports and the media engine status in the app', () => {
  it('lists a new crash log until the page acknowledges it', async () => {
    const logs = join(app.box.env.XDG_STATE_HOME ?? '', '柯維迅裁', 'Logs');
    mkdirSync(logs, { recursive: true });
    const log = join(logs, 'crash-20260101-101010.log');
    writeFileSync(log, '柯維迅裁 v1.0.0 發生錯誤（panic）\n');
    // Written a little before the acknowledgement below, as a real crash would be.
    const earlier = new Date(Date.now() - 10_000);
    utimesSync(log, earlier, earlier);

    const editor = await app.launch();
    const result = await inPage<{ before: CrashLogInfo[]; acknowledged: unknown; after: CrashLogInfo[] }>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const before = await bridge.invoke('pending_crash_reports');
      const acknowledged = await bridge.invoke('acknowledge_crash_reports');
      const after = await bridge.invoke('pending_crash_reports');
      return { before, acknowledged, after };`,
    );
    const own = (list: CrashLogInfo[]) => list.filter((entry) => entry.kind === 'app');
    expect(own(result.before)).toEqual([{ path: log, name: 'crash-20260101-101010.log', modifiedSecs: Math.floor(earlier.getTime() / 1000), kind: 'app' }]);
    expect(result.acknowledged).toBeNull();
    expect(own(result.after)).toEqual([]);
  });

  it('reports the frame decoder record of native_video_decoder_capabilities in media_engine_status', async () => {
    const editor = await app.launch();
    const { capabilities, status } = await inPage<{ capabilities: Record<string, unknown>; status: { previewDecode: Record<string, unknown> } }>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      return { capabilities: await bridge.invoke('native_video_decoder_capabilities'), status: await bridge.invoke('media_engine_status') };`,
    );
    expect(capabilities).toMatchObject({ platform: 'linux', available: expect.any(Boolean) });
    expect(status.previewDecode.nativeTransitionDecoder).toEqual(capabilities);
  });
});
