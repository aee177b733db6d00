import { describe, expect, it } from 'vitest';
import { makeMarker } from './markers.ts';

const NOW = new Date('2026-03-01T00:00:00Z');
const random = () => 0.5;

describe('makeMarker', () => {
  it('stamps the id from the time and six base-36 characters, and the creation time', () => {
    expect(makeMarker({ frame: 12 }, NOW, random)).toEqual({
      id: `marker_${NOW.getTime()}_iiiiii`,
      frame: 12,
      label: 'Marker',
      color: 'yellow',
      source: 'user',
      createdAt: '2026-03-01T00:00:00.000Z',
    });
  });

  it.each([
    [
      { frame: 12.5, label: '  開場  ', note: '  換景 ', color: 'red', source: 'ai' },
      { frame: 13, label: '開場', note: '換景', color: 'red', source: 'ai' },
    ],
    [
      { frame: -4, label: '   ', note: '   ', color: 'purple', source: 'robot' },
      { frame: 0, label: 'Marker', color: 'yellow', source: 'user' },
    ],
    [
      { frame: Number.NaN, label: 3, note: 4 },
      { frame: 0, label: 'Marker', color: 'yellow', source: 'user' },
    ],
  ])('reads %o', (request, expected) => {
    const marker = makeMarker(request, NOW, random);
    expect(marker).toMatchObject(expected);
    if (!('note' in expected)) expect(marker).not.toHaveProperty('note');
  });
});
