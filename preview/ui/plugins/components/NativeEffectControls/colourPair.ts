// The two-number values of colour wheels and pads: where a pointer lands, how far a pair may go,
// and the readouts shown beside the controls.
import { wheelToHueAmount } from '../../../../../project/ui/model/effectParams.ts';

export type Pair = readonly [number, number];
export type PairKind = 'wheel' | 'pad';

const round3 = (value: number) => Math.round(value * 1000) / 1000 + 0;

/** The pair at a pointer position in a box: −1..1 left to right and bottom to top. */
export function pairAtPointer(box: { left: number; top: number; width: number; height: number }, x: number, y: number): [number, number] {
  const width = Math.max(1, box.width);
  const height = Math.max(1, box.height);
  return [((x - box.left) / width) * 2 - 1, 1 - ((y - box.top) / height) * 2];
}

/** A wheel's pair scaled back onto the unit circle when longer than 1, a pad's clamped to −1..1; three decimals. */
export function clampPair(kind: PairKind, pair: Pair): [number, number] {
  let [x, y] = pair;
  if (!Number.isFinite(x)) x = 0;
  if (!Number.isFinite(y)) y = 0;
  if (kind === 'wheel') {
    const length = Math.hypot(x, y);
    if (length > 1) [x, y] = [x / length, y / length];
  } else {
    [x, y] = [Math.min(1, Math.max(-1, x)), Math.min(1, Math.max(-1, y))];
  }
  return [round3(x), round3(y)];
}

export function wheelReadout(pair: Pair): string {
  const { hue, amount } = wheelToHueAmount(pair);
  return amount < 0.005 ? '不染色' : `色相 ${Math.round(hue)}° · 強度 ${Math.round(amount * 100)}%`;
}

const signedPercent = (value: number) => {
  const percent = Math.round(value * 100) + 0;
  return percent > 0 ? `+${percent}%` : `${percent}%`;
};

export function padReadout(pair: Pair, xLabel = 'X', yLabel = 'Y'): string {
  return `${xLabel} ${signedPercent(pair[0])} · ${yLabel} ${signedPercent(pair[1])}`;
}
