// The scale and turn a CSS transform text gives, as the first column of its 2-D matrix
// (a = scale·cos, b = scale·sin). Translations move nothing in this column and are skipped, so
// whatever follows the text's turn and size (stickers linked to a title) can use it directly.
const FUNCTION = /([a-zA-Z]+)\(([^)]*)\)/g;

function angleRadians(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return 0;
  if (text.endsWith('rad')) return value;
  if (text.endsWith('turn')) return value * 2 * Math.PI;
  if (text.endsWith('grad')) return (value * Math.PI) / 200;
  return (value * Math.PI) / 180;
}

/** The matrix column [a, b] of a CSS transform's rotations and scales; [1, 0] for none. */
export function scaleRotationOf(transform: string | undefined): { readonly a: number; readonly b: number } {
  // The 2 × 2 part of the matrix, [[m11, m12], [m21, m22]], built left to right as CSS composes it.
  let m11 = 1;
  let m12 = 0;
  let m21 = 0;
  let m22 = 1;
  const apply = (f11: number, f12: number, f21: number, f22: number): void => {
    [m11, m12, m21, m22] = [m11 * f11 + m12 * f21, m11 * f12 + m12 * f22, m21 * f11 + m22 * f21, m21 * f12 + m22 * f22];
  };
  for (const [, name, args] of (transform ?? '').matchAll(FUNCTION)) {
    const values = args.split(',').map((part) => part.trim());
    const number = (index: number, fallback: number): number => {
      const value = Number.parseFloat(values[index] ?? '');
      return Number.isFinite(value) ? value : fallback;
    };
    switch (name) {
      case 'rotate':
      case 'rotateZ': {
        const angle = angleRadians(values[0] ?? '0');
        apply(Math.cos(angle), -Math.sin(angle), Math.sin(angle), Math.cos(angle));
        break;
      }
      case 'scale': {
        const x = number(0, 1);
        apply(x, 0, 0, number(1, x));
        break;
      }
      case 'scaleX':
        apply(number(0, 1), 0, 0, 1);
        break;
      case 'scaleY':
        apply(1, 0, 0, number(0, 1));
        break;
      default:
        break;
    }
  }
  return { a: m11, b: m21 };
}
