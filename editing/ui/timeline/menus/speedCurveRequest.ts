// Which clip the speed curve dialog is open for: the clip menu's "自己畫曲線…" sets it, the timeline
// panel's dialog host reads it.
let openClipId: string | undefined;
const listeners = new Set<() => void>();

export function openSpeedCurveDialog(clipId: string | undefined): void {
  openClipId = clipId;
  for (const listener of listeners) listener();
}

export function speedCurveClipId(): string | undefined {
  return openClipId;
}

export function subscribeSpeedCurve(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
