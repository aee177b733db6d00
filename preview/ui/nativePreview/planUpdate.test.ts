import { describe, expect, it } from 'vitest';
import { planChanges, planUpdateMessage, planWithId, PLAN_ID_KEY, PLAN_UPDATE_KEY } from './planUpdate';

const segment = (clipId: string, x = 0) => ({ clipId, transforms: [[1, x, 0, 0, 1]] });

function plan(overrides: Record<string, unknown> = {}) {
  return {
    duration: 3,
    mediaKey: 'k',
    lanes: [
      { trackId: 'v1', segments: [segment('a'), segment('b')] },
      { trackId: 'v2', segments: [segment('c')] },
    ],
    instructions: [{ start: 0, end: 3, layers: [[0, 0]] }],
    audio: [],
    ...overrides,
  };
}

describe('planChanges', () => {
  const before = plan();
  const lanesWith = (lane: number, index: number, value: unknown) =>
    before.lanes.map((l, i) => (i === lane ? { ...l, segments: l.segments.map((s, j) => (j === index ? value : s)) } : l));

  it.each([
    ['the same plan', before, []],
    ['an equal plan written anew', JSON.parse(JSON.stringify(before)), []],
    ['one segment moved', { ...before, lanes: lanesWith(0, 1, segment('b', 12)) }, [[['lanes', 0, 'segments', 1], segment('b', 12)]]],
    ['a new record with the same values', { ...before, lanes: lanesWith(1, 0, segment('c')) }, []],
    ['a top-level value', { ...before, duration: 4 }, [[['duration'], 4]]],
    ['an item of another list', { ...before, instructions: [{ start: 0, end: 4, layers: [[0, 0]] }] }, [[['instructions', 0], { start: 0, end: 4, layers: [[0, 0]] }]]],
    ['a list of another length, whole', { ...before, audio: [{ lane: 0 }] }, [[['audio'], [{ lane: 0 }]]]],
    ['a lane value beside its segments', { ...before, lanes: [{ ...before.lanes[0], trackId: 'v9' }, before.lanes[1]] }, [[['lanes', 0, 'trackId'], 'v9']]],
  ])('%s', (_, after, want) => {
    expect(planChanges(before, after)).toEqual(want);
  });

  it.each([
    ['a segment more', { ...before, lanes: [{ ...before.lanes[0], segments: [...before.lanes[0].segments, segment('d')] }, before.lanes[1]] }],
    ['a lane fewer', { ...before, lanes: [before.lanes[0]] }],
    ['a key more', { ...before, hdrOutput: 'pq' }],
    ['a lane key more', { ...before, lanes: [{ ...before.lanes[0], aux: true }, before.lanes[1]] }],
    ['not a plan', null],
  ])('sends the whole plan for %s', (_, after) => {
    expect(planChanges(before, after)).toBeNull();
  });

  it('changes applied in order turn the plan before into the plan after', () => {
    const after = { ...before, duration: 5, lanes: lanesWith(0, 0, segment('a', 7)), instructions: [{ start: 1, end: 5, layers: [] }] };
    const copy = JSON.parse(JSON.stringify(before)) as Record<string, unknown>;
    for (const [path, value] of planChanges(before, after) ?? []) {
      let node = copy as Record<string | number, unknown>;
      for (const key of path.slice(0, -1)) node = node[key] as Record<string | number, unknown>;
      node[path.at(-1)!] = value;
    }
    expect(copy).toEqual(after);
  });
});

describe('plan messages', () => {
  it('a whole plan carries its id beside its keys; an update is the one key of its message', () => {
    expect(planWithId({ mediaKey: 'k' }, 'p1')).toEqual({ mediaKey: 'k', [PLAN_ID_KEY]: 'p1' });
    expect(planUpdateMessage({ base: 'p1', id: 'p2', changes: [] })).toEqual({ [PLAN_UPDATE_KEY]: { base: 'p1', id: 'p2', changes: [] } });
  });
});
