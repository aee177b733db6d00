// Transitions of text clips that the page draws itself: the text side of every transition placement
// becomes a unit, and at a frame the running units give the text's opacity, shift, scale, blur and
// wipe mask, applied as inline style.
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { TransitionParamValue } from '../../../../project/ui/model/clipParts.ts';
import { resolveTransitions, type TransitionProject } from '../../../../project/ui/model/transitionPairing.ts';
import { transitionEasing } from '../../plan/previewRules.ts';

export type TextTransitionSide = 'in' | 'out';

export interface TextTransitionUnit {
  readonly clipId: string;
  readonly side: TextTransitionSide;
  readonly startFrame: number;
  readonly frames: number;
  readonly easing: string;
  readonly type: string;
  readonly params: { readonly [name: string]: TransitionParamValue };
}

/** The look of a text at a frame: what the running units combine to. */
export interface TextTransitionLook {
  readonly opacity: number;
  readonly dx: number;
  readonly dy: number;
  readonly scale: number;
  /** Blur as a fraction of the canvas width. */
  readonly blur: number;
  readonly mask?: string;
}

export const NEUTRAL_LOOK: TextTransitionLook = { opacity: 1, dx: 0, dy: 0, scale: 1, blur: 0 };

/** The text side of every transition placement, per text clip: in for the incoming side, out for the other. */
export function textTransitionUnits(project: TransitionProject): readonly TextTransitionUnit[] {
  const units: TextTransitionUnit[] = [];
  const unit = (
    clip: Clip,
    side: TextTransitionSide,
    window: { startFrame: number; durationFrames: number },
    settings: { type: string; easing: string; params: TextTransitionUnit['params'] },
  ) => {
    if (!isTitleClip(clip)) return;
    units.push({
      clipId: clip.id,
      side,
      startFrame: window.startFrame,
      frames: window.durationFrames,
      easing: settings.easing,
      type: settings.type,
      params: settings.params,
    });
  };
  for (const placement of resolveTransitions(project)) {
    if ('clip' in placement) {
      if (placement.kind === 'text') unit(placement.clip, placement.type, placement.window, placement.settings);
      continue;
    }
    if (placement.previousKind === 'text') unit(placement.previous, 'out', placement.window, placement.settings);
    if (placement.incomingKind === 'text') unit(placement.incoming, 'in', placement.window, placement.settings);
  }
  return units;
}

function smoothstep(edge0: number, edge1: number, x: number): number {
  const t = Math.min(1, Math.max(0, (x - edge0) / (edge1 - edge0)));
  return t * t * (3 - 2 * t);
}

function direction(params: TextTransitionUnit['params']): { x: number; y: number; name: string } {
  switch (params.direction) {
    case 'right':
      return { x: 1, y: 0, name: 'right' };
    case 'up':
      return { x: 0, y: 1, name: 'up' };
    case 'down':
      return { x: 0, y: -1, name: 'down' };
    default:
      return { x: -1, y: 0, name: 'left' };
  }
}

function numberParam(params: TextTransitionUnit['params'], key: string, fallback: number): number {
  const value = params[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

const WIPE_DIRECTIONS: Record<string, string> = { up: 'to bottom', down: 'to top', left: 'to right', right: 'to left' };
const WIPE_STOPS = 7;

const fixed = (value: number): string => String(Math.round(value * 10000) / 10000);

/**
 * The wipe mask at progress t: a gradient whose soft edge (width w, at least 0) crosses the text,
 * seven stops from h − w/2 to h + w/2 with h = 1 + w/2 − t(1 + w). A softness of 0 gives a hard edge.
 */
export function wipeMask(t: number, side: TextTransitionSide, softness: number, directionName: string): string {
  const w = Math.max(0, softness);
  const h = 1 + w / 2 - t * (1 + w);
  const stops: string[] = [];
  for (let k = 0; k < WIPE_STOPS; k += 1) {
    const at = h - w / 2 + (w * k) / (WIPE_STOPS - 1);
    // Over a zero-width edge every stop sits on it: the first half reads 0, the second half 1.
    const ramp = w > 0 ? smoothstep(h - w / 2, h + w / 2, at) : k < WIPE_STOPS / 2 ? 0 : 1;
    const alpha = side === 'in' ? ramp : 1 - ramp;
    stops.push(`rgba(0, 0, 0, ${fixed(alpha)}) ${fixed(at * 100)}%`);
  }
  return `linear-gradient(${WIPE_DIRECTIONS[directionName]}, ${stops.join(', ')})`;
}

/** One unit's look at eased progress t. */
export function unitLook(unit: Pick<TextTransitionUnit, 'side' | 'type' | 'params'>, t: number): TextTransitionLook {
  const incoming = unit.side === 'in';
  const dir = direction(unit.params);
  switch (unit.type) {
    case 'push': {
      const f = incoming ? t - 1 : t;
      return { ...NEUTRAL_LOOK, dx: dir.x * f, dy: -dir.y * f };
    }
    case 'slide':
      return incoming ? { ...NEUTRAL_LOOK, dx: dir.x * (t - 1), dy: -dir.y * (t - 1) } : NEUTRAL_LOOK;
    case 'wipe':
      return { ...NEUTRAL_LOOK, mask: wipeMask(t, unit.side, numberParam(unit.params, 'softness', 0.15), dir.name) };
    case 'zoomIn': {
      const s = numberParam(unit.params, 'strength', 0.6);
      const fade = smoothstep(0, 1, t);
      return incoming ? { ...NEUTRAL_LOOK, scale: 1 / (1 + s) + (1 - 1 / (1 + s)) * t, opacity: fade } : { ...NEUTRAL_LOOK, scale: 1 + t * s, opacity: 1 - fade };
    }
    case 'zoomOut': {
      const s = numberParam(unit.params, 'strength', 0.6);
      const fade = smoothstep(0, 1, t);
      return incoming ? { ...NEUTRAL_LOOK, scale: 1 + (1 - t) * s, opacity: fade } : { ...NEUTRAL_LOOK, scale: 1 + (1 / (1 + s) - 1) * t, opacity: 1 - fade };
    }
    case 'blur': {
      const fade = smoothstep(0.2, 0.8, t);
      return { ...NEUTRAL_LOOK, blur: Math.sin(Math.PI * t) * numberParam(unit.params, 'strength', 0.04), opacity: incoming ? fade : 1 - fade };
    }
    case 'dipToBlack':
    case 'dipToWhite':
    case 'dipToColor':
      return { ...NEUTRAL_LOOK, opacity: incoming ? Math.max(0, 2 * t - 1) : Math.max(0, 1 - 2 * t) };
    default:
      return { ...NEUTRAL_LOOK, opacity: incoming ? t : 1 - t };
  }
}

/**
 * The look of a text clip at a frame: every unit of the clip running at the frame, combined by
 * multiplying opacity and scale, adding shifts, taking the largest blur and the last mask.
 */
export function textTransitionLookAt(units: readonly TextTransitionUnit[], clipId: string, frame: number): TextTransitionLook {
  let look = NEUTRAL_LOOK;
  for (const unit of units) {
    if (unit.clipId !== clipId || frame < unit.startFrame || frame >= unit.startFrame + unit.frames) continue;
    const t = transitionEasing(unit.easing, (frame - unit.startFrame) / Math.max(1, unit.frames));
    const part = unitLook(unit, t);
    look = {
      opacity: look.opacity * part.opacity,
      dx: look.dx + part.dx,
      dy: look.dy + part.dy,
      scale: look.scale * part.scale,
      blur: Math.max(look.blur, part.blur),
      mask: part.mask ?? look.mask,
    };
  }
  return look;
}

/** Inline style of a look: opacity, the shift in the element's own size, the scale, the mask and the blur. */
export function textTransitionStyle(look: TextTransitionLook, canvasWidth: number | undefined): Record<string, string> {
  const style: Record<string, string> = { opacity: fixed(Math.min(1, Math.max(0, look.opacity))) };
  if (look.dx !== 0 || look.dy !== 0 || look.scale !== 1) {
    style.transform = `translate(${fixed(look.dx * 100)}%, ${fixed(look.dy * 100)}%) scale(${fixed(look.scale)})`;
  }
  if (look.mask) {
    style.maskImage = look.mask;
    style.WebkitMaskImage = look.mask;
  }
  if (look.blur > 0) style.filter = `blur(${fixed(look.blur * (canvasWidth && canvasWidth > 0 ? canvasWidth : 640))}px)`;
  return style;
}
