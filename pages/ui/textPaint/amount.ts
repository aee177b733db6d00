// The amount map of a texture: a grey gradient over the layer whose brightness varies the pattern's
// coverage or the texture's opacity across the text.
import type { TextureAmount } from '../../../project/ui/model/text/paintLayers.ts';
import { fixed } from './hash.ts';
import { gradientColorStops } from './paint.ts';

/** Channels 0..255 of "#RGB" (digits doubled) or "#RRGGBB" (shorter text padded with "f"); unreadable channels are 0. */
export function textureColorChannels(color: string): [number, number, number] {
  let digits = typeof color === 'string' && color.startsWith('#') ? color.slice(1) : '';
  if (digits.length === 3) digits = digits.replace(/./g, (digit) => digit + digit);
  digits = digits.padEnd(6, 'f');
  const channel = (offset: number) => {
    const value = parseInt(digits.slice(offset, offset + 2), 16);
    return Number.isFinite(value) && /^[0-9a-fA-F]{2}$/.test(digits.slice(offset, offset + 2)) ? value : 0;
  };
  return [channel(0), channel(2), channel(4)];
}

function luminance(color: string): number {
  const [r, g, b] = textureColorChannels(color);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

function amountStops(amount: TextureAmount): { position: number; value: number }[] {
  return gradientColorStops(amount.colors, amount.stops).stops.map((stop) => ({ position: stop.position / 100, value: luminance(stop.color) }));
}

/** Value of the amount map at a layer point, 0..1. */
export function amountValueAt(amount: TextureAmount, x: number, y: number, width: number, height: number): number {
  const W = width;
  const H = height;
  const cx = (amount.centerX / 100) * W;
  const cy = (amount.centerY / 100) * H;
  let t: number;
  if (amount.type === 'radial') {
    const far = Math.max(Math.hypot(cx, cy), Math.hypot(W - cx, cy), Math.hypot(cx, H - cy), Math.hypot(W - cx, H - cy));
    t = far > 0 ? Math.hypot(x - cx, y - cy) / far : 0;
  } else if (amount.type === 'conic') {
    const degrees = (Math.atan2(x - cx, -(y - cy)) * 180) / Math.PI;
    t = ((((degrees - amount.angle) % 360) + 360) % 360) / 360;
  } else {
    const a = (amount.angle * Math.PI) / 180;
    t = 0.5 + ((x - W / 2) * Math.sin(a) - (y - H / 2) * Math.cos(a)) / Math.max(1e-6, Math.abs(W * Math.sin(a)) + Math.abs(H * Math.cos(a)));
  }
  const stops = amountStops(amount);
  let value: number;
  if (stops.length === 0) value = 0;
  else if (t <= stops[0].position) value = stops[0].value;
  else if (t >= stops[stops.length - 1].position) value = stops[stops.length - 1].value;
  else {
    value = stops[stops.length - 1].value;
    for (let index = 1; index < stops.length; index += 1) {
      const left = stops[index - 1];
      const right = stops[index];
      if (t > right.position) continue;
      const span = right.position - left.position;
      value = span <= 0 ? right.value : left.value + ((right.value - left.value) * (t - left.position)) / span;
      break;
    }
  }
  return amount.invert ? 1 - value : value;
}

/** The amount map as a CSS mask image: black at the map's value as alpha. */
export function amountMaskCss(amount: TextureAmount): string {
  const stops = gradientColorStops(amount.colors, amount.stops).stops.map((stop) => {
    const value = luminance(stop.color);
    return `rgba(0,0,0,${fixed(amount.invert ? 1 - value : value, 4)}) ${stop.position}%`;
  });
  const text = stops.join(', ');
  if (amount.type === 'radial') return `radial-gradient(circle farthest-corner at ${amount.centerX}% ${amount.centerY}%, ${text})`;
  if (amount.type === 'conic') return `conic-gradient(from ${amount.angle}deg at ${amount.centerX}% ${amount.centerY}%, ${text})`;
  return `linear-gradient(${amount.angle}deg, ${text})`;
}
