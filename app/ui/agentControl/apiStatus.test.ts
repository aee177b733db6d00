// The API status checks: all seven pass against a live service and a fresh desktop report; each
// missing piece fails its own row with its own text.
import { describe, expect, it } from 'vitest';
import { ageText, apiStatusChecks, queueText } from './apiStatus.ts';

const status = {
  ok: true,
  agentControl: true,
  endpoints: ['POST /agent/app/commands/run-and-wait', 'POST /agent/render/full', 'POST /agent/render/range'],
};
const summary = {
  connected: true,
  runtime: 'desktop',
  stale: false,
  ageMs: 2400,
  commandQueue: { queued: 1, running: 0, failed: 2 },
  project: { id: 'p1', name: '範例', assetCount: 0, clipCount: 3, projectRootPath: '/home/u/片' },
};

describe('API status checks', () => {
  it('passes all seven against a live service and a fresh desktop report', () => {
    const checks = apiStatusChecks(status, summary, true);
    expect(checks.map((check) => [check.id, check.ok, check.detail])).toEqual([
      ['bridge', true, '127.0.0.1:5174 ready'],
      ['runtime', true, 'updated 2s ago'],
      ['project', true, '0 assets / 3 clips'],
      ['media', true, '/home/u/片'],
      ['operations', true, 'commands endpoint available'],
      ['render', true, 'render endpoints available'],
      ['native', true, 'desktop file bridge ready'],
    ]);
    expect(queueText(summary)).toBe('1 queued / 0 running / 2 failed');
  });

  it('fails each row on its own missing piece', () => {
    const checks = apiStatusChecks(
      { ok: true, agentControl: false, endpoints: ['POST /agent/render/full'] },
      { ...summary, stale: true, project: { id: 'p1', assetCount: 0 } },
      false,
    );
    expect(checks.filter((check) => !check.ok).map((check) => check.detail)).toEqual([
      'not reachable',
      'not publishing state',
      'not loaded',
      'no media path',
      'commands endpoint missing',
      'render endpoint missing',
      'browser preview only',
    ]);
    expect(queueText(undefined)).toBe('unknown');
  });

  it.each([
    [400, 'now'],
    [2600, '3s ago'],
    [undefined, 'recently'],
  ])('an age of %s ms reads %s', (age, text) => {
    expect(ageText(age)).toBe(text);
  });
});
