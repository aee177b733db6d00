// The number control's text rules: how a value is shown in its field and what typed text commits.

/** A whole value (within 0.0001) shows with no decimals, any other with two. */
export function rangeValueText(value: number): string {
  const whole = Math.round(value);
  return Math.abs(value - whole) < 0.0001 ? String(whole) : value.toFixed(2);
}

/**
 * The value typed text commits: empty or unreadable text keeps `value`; a number is raised to `min`
 * and lowered to `max` (only raised with `allowOverflow`).
 */
export function committedRangeValue(text: string, value: number, min: number, max: number, allowOverflow = false): number {
  const trimmed = text.trim();
  if (trimmed === '') return value;
  const typed = Number(trimmed);
  if (!Number.isFinite(typed)) return value;
  const raised = Math.max(min, typed);
  return allowOverflow ? raised : Math.min(max, raised);
}
