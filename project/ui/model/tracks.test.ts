import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from './document.ts';
import { addTrack } from './tracks.ts';

const NOW = new Date('2026-03-01T00:00:00Z');

function project(stored: Record<string, unknown>): ProjectDocument {
  return normalizeProjectDocument(
    {
      assets: [
        { id: 'talk', type: 'video', durationFrames: 1000, audioStreams: [{}] },
        { id: 'mute', type: 'video', durationFrames: 1000 },
      ],
      ...stored,
    },
    NOW,
  );
}

describe('addTrack', () => {
  const v1v2a1 = project({ tracks: [{ id: 'v2', type: 'video' }] });

  it.each([
    ['a video track', 'video', undefined, 'v3'],
    ['a video track before v2', 'video', 'v2', 'v3'],
    ['a sound track', 'audio', undefined, 'a2'],
  ] as const)('adds %s', (_name, kind, before, id) => {
    const result = addTrack(v1v2a1, kind, before, NOW);
    expect(result.ok && result.track).toEqual({
      id,
      type: kind,
      name: `${id.toUpperCase()} ${kind === 'video' ? 'Video' : 'Audio'}`,
      locked: false,
      muted: false,
      solo: false,
      targeted: false,
    });
    expect(result.ok && result.project.tracks.map((track) => track.id)).toEqual(kind === 'video' ? ['v3', 'v2', 'v1', 'a1'] : ['v2', 'v1', 'a1', 'a2']);
    expect(result.ok && result.project.updatedAt).toBe(NOW.toISOString());
    expect(v1v2a1.tracks).toHaveLength(3);
  });

  it.each([
    ['a video track before v1 with only v1', project({}), 'video', 'v1', { ok: true }],
    ['a sound track before a1', project({}), 'audio', 'a1', { ok: false, reason: '已經沒有可新增的音訊軌。' }],
    [
      'a seventh video track',
      project({ tracks: ['v2', 'v3', 'v4', 'v5', 'v6'].map((id) => ({ id })) }),
      'video',
      undefined,
      { ok: false, reason: '已經沒有可新增的影片軌。' },
    ],
  ] as const)('%s', (_name, document, kind, before, expected) => {
    const result = addTrack(document, kind, before, NOW);
    expect(result).toMatchObject(expected);
    if (result.ok) expect(result.track.id).toBe('v2');
  });
});
