// What the native preview is told when a plan changes: the whole plan, marked with an id, or — when
// the native side holds the plan it was sent last — only the parts that changed, as a list of
// places in that plan and the values they now hold. The plan writer keeps the records of unchanged
// clips, so comparing two plans is mostly comparing references; a record that is new is compared
// value by value. No React here.

/** The key that carries a whole plan's id beside its own keys; the native side takes it off. */
export const PLAN_ID_KEY = 'previewPlanId';
/** The key of a plan update: the only key of the `plan` argument that carries one. */
export const PLAN_UPDATE_KEY = 'previewPlanUpdate';

/** Keys into the plan, from its root: object keys and array indices. */
export type PlanPath = readonly (string | number)[];
/** One place of the held plan and the value that replaces the one there. */
export type PlanChange = readonly [PlanPath, unknown];

export interface PlanUpdate {
  /** The id of the plan the changes apply to. */
  readonly base: string;
  /** The id of the plan they make. */
  readonly id: string;
  readonly changes: readonly PlanChange[];
}

type JsonRecord = { readonly [key: string]: unknown };

function isRecord(value: unknown): value is JsonRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Equal as JSON values: the same numbers, texts and flags in lists and records of the same shape.
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let index = 0; index < a.length; index += 1) if (!same(a[index], b[index])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const x = a as JsonRecord;
  const y = b as JsonRecord;
  const keys = Object.keys(x);
  if (keys.length !== Object.keys(y).length) return false;
  for (const key of keys) if (!(key in y) || !same(x[key], y[key])) return false;
  return true;
}

// The changed items of an array, or the whole array when its length changed.
function arrayChanges(
  path: PlanPath,
  before: readonly unknown[],
  after: readonly unknown[],
  into: PlanChange[],
  item: (path: PlanPath, a: unknown, b: unknown) => void,
): void {
  if (before.length !== after.length) {
    into.push([path, after]);
    return;
  }
  for (let index = 0; index < after.length; index += 1) {
    if (before[index] !== after[index]) item([...path, index], before[index], after[index]);
  }
}

function valueChange(path: PlanPath, a: unknown, b: unknown, into: PlanChange[]): void {
  if (!same(a, b)) into.push([path, b]);
}

/**
 * The changes that turn `before` into `after`, both plans as the plan writer makes them: each
 * top-level value that differs; of the lanes, the segments that differ; of the other lists, the
 * items that differ (a list whose length changed, whole). An empty list when the plans are equal.
 * None when they are not both plans of the same keys, or when the lanes changed in number or in
 * their segment counts: the whole plan is then the smaller message.
 */
export function planChanges(before: unknown, after: unknown): PlanChange[] | null {
  if (!isRecord(before) || !isRecord(after)) return null;
  const keys = Object.keys(after);
  if (keys.length !== Object.keys(before).length || keys.some((key) => !(key in before))) return null;
  const changes: PlanChange[] = [];
  for (const key of keys) {
    const a = before[key];
    const b = after[key];
    if (a === b) continue;
    if (key === 'lanes') {
      if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return null;
      for (let lane = 0; lane < b.length; lane += 1) {
        const laneBefore: unknown = a[lane];
        const laneAfter: unknown = b[lane];
        if (laneBefore === laneAfter) continue;
        if (!isRecord(laneBefore) || !isRecord(laneAfter)) return null;
        const segmentsBefore = laneBefore.segments;
        const segmentsAfter = laneAfter.segments;
        if (!Array.isArray(segmentsBefore) || !Array.isArray(segmentsAfter) || segmentsBefore.length !== segmentsAfter.length) return null;
        const laneKeys = Object.keys(laneAfter);
        if (laneKeys.length !== Object.keys(laneBefore).length) return null;
        for (const laneKey of laneKeys) {
          if (laneKey === 'segments') continue;
          if (!(laneKey in laneBefore)) return null;
          valueChange(['lanes', lane, laneKey], laneBefore[laneKey], laneAfter[laneKey], changes);
        }
        arrayChanges(['lanes', lane, 'segments'], segmentsBefore, segmentsAfter, changes, (path, x, y) => valueChange(path, x, y, changes));
      }
    } else if (Array.isArray(a) && Array.isArray(b)) {
      arrayChanges([key], a, b, changes, (path, x, y) => valueChange(path, x, y, changes));
    } else {
      valueChange([key], a, b, changes);
    }
  }
  return changes;
}

/** A whole plan as it is sent: its own keys and its id. */
export function planWithId(plan: unknown, id: string): unknown {
  return isRecord(plan) ? { ...plan, [PLAN_ID_KEY]: id } : plan;
}

/** The `plan` argument that carries an update. */
export function planUpdateMessage(update: PlanUpdate): { readonly [PLAN_UPDATE_KEY]: PlanUpdate } {
  return { [PLAN_UPDATE_KEY]: update };
}
