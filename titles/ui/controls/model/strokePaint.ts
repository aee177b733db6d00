// Stroke paint edits: following the body's fill, the stroke's own colour, gradient and texture,
// and the hollow switch. Each returns the whole stroke; a switched-off flag leaves its key out.
import type { TextGradient, TextTexture } from '../../../../project/ui/model/text/paintLayers.ts';
import type { TextStroke } from '../../../../project/ui/model/text/textStyle.ts';

type Mutable<T> = { -readonly [K in keyof T]?: T[K] };

function withFlag(stroke: TextStroke, key: 'followFill' | 'hollow', on: boolean): TextStroke {
  const next: Mutable<TextStroke> = { ...stroke };
  if (on) next[key] = true;
  else delete next[key];
  return next as TextStroke;
}

export function setStrokeFollowsFill(stroke: TextStroke, on: boolean): TextStroke {
  return withFlag(stroke, 'followFill', on);
}

export function setStrokeHollow(stroke: TextStroke, on: boolean): TextStroke {
  return withFlag(stroke, 'hollow', on);
}

/** The stroke with a paint change: the colour set, a gradient or texture set, or removed when given as undefined. */
export function paintStroke(stroke: TextStroke, change: { readonly color?: string; readonly gradient?: TextGradient; readonly texture?: TextTexture }): TextStroke {
  const next: Mutable<TextStroke> = { ...stroke };
  if (change.color !== undefined) next.color = change.color;
  for (const key of ['gradient', 'texture'] as const) {
    if (!(key in change)) continue;
    const value = change[key];
    if (value === undefined) delete next[key];
    else (next as Record<string, unknown>)[key] = value;
  }
  return next as TextStroke;
}
