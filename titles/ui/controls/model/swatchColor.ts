// The value a colour input can show for a stored colour.

const SHORT_HEX = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i;
const LONG_HEX = /^#[0-9a-f]{6}$/i;

/** Lower-case "#rrggbb" (a three-digit colour expanded), or "#ffffff" for a colour in another form. */
export function swatchColorValue(color: unknown): string {
  if (typeof color !== 'string') return '#ffffff';
  const value = color.trim();
  if (LONG_HEX.test(value)) return value.toLowerCase();
  const short = SHORT_HEX.exec(value);
  return short ? `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`.toLowerCase() : '#ffffff';
}
