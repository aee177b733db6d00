// Mouse-wheel stepping: a wheel turn over a number or range field changes its value instead of
// scrolling the page, unless the page was already scrolling a moment ago.

const PASS_THROUGH_MS = 350;
const PIXELS_PER_STEP = 24;
const LARGE_DELTA = 50;
const LINE_PIXELS = 16;
const PAGE_PIXELS = 400;

const STEPPED_INPUT = 'input[type="range"], input[type="number"]';
const TEXT_ENTRY = 'button, select, textarea, input, [contenteditable="true"]';

// Wheel remainders per field, kept while the field lives.
const remainders = new WeakMap<HTMLInputElement, number>();

export function wheelTarget(start: Element | null): HTMLInputElement | null {
  if (!start) return null;
  const direct = start.closest(STEPPED_INPUT);
  if (direct) return direct as HTMLInputElement;
  if (start.closest(TEXT_ENTRY)) return null;
  const holder = start.closest('label, [data-wheel-number]');
  if (!holder) return null;
  const inputs = holder.querySelectorAll(STEPPED_INPUT);
  return inputs.length === 1 ? (inputs[0] as HTMLInputElement) : null;
}

function finiteAttribute(value: string | null): number | undefined {
  if (value === null || value.trim() === '') return undefined;
  const number = Number(value);
  return Number.isFinite(number) ? number : undefined;
}

function roundToSignificant(value: number, digits: number): number {
  return Number(value.toPrecision(digits));
}

// The step of a field: its positive `step`; for "any" with a finite range a hundredth of the range
// (two significant digits); else 1.
export function stepSizeOf(step: string | null, min: string | null, max: string | null): number {
  const stepNumber = finiteAttribute(step);
  if (stepNumber !== undefined && stepNumber > 0) return stepNumber;
  if ((step ?? '').trim().toLowerCase() === 'any') {
    const low = finiteAttribute(min);
    const high = finiteAttribute(max);
    if (low !== undefined && high !== undefined && high > low) return roundToSignificant((high - low) / 100, 2);
  }
  return 1;
}

// How many decimals a step size has (at most 6); "1e-7" style steps count their exponent.
export function decimalsOf(stepSize: number): number {
  const text = String(stepSize);
  const exponent = /e-(\d+)$/i.exec(text);
  if (exponent) return Math.min(6, Number(exponent[1]));
  const point = text.indexOf('.');
  return point < 0 ? 0 : Math.min(6, text.length - point - 1);
}

// The raw wheel delta in pixels, wheel-up positive.
export function wheelDeltaPixels(deltaX: number, deltaY: number, deltaMode: number): number {
  const raw = deltaY !== 0 ? deltaY : deltaX;
  const scale = deltaMode === 1 ? LINE_PIXELS : deltaMode === 2 ? PAGE_PIXELS : 1;
  return -raw * scale;
}

// Whole steps for one wheel event and the remainder to keep.
export function wheelSteps(delta: number, deltaMode: number, rawDelta: number, remainder: number): { steps: number; remainder: number } {
  if (deltaMode === 1 || deltaMode === 2 || Math.abs(rawDelta) >= LARGE_DELTA) {
    return { steps: Math.sign(delta), remainder: 0 };
  }
  const sum = remainder + delta;
  const steps = Math.trunc(sum / PIXELS_PER_STEP);
  return { steps, remainder: sum - steps * PIXELS_PER_STEP };
}

export function steppedValue(current: string, attributes: { step: string | null; min: string | null; max: string | null }, steps: number, shift: boolean): number {
  const size = stepSizeOf(attributes.step, attributes.min, attributes.max);
  const min = finiteAttribute(attributes.min);
  const max = finiteAttribute(attributes.max);
  const parsed = current.trim() === '' ? Number.NaN : Number(current);
  const base = Number.isFinite(parsed) ? parsed : (min ?? 0);
  let value = base + steps * size * (shift ? 10 : 1);
  if (min !== undefined) value = Math.max(min, value);
  if (max !== undefined) value = Math.min(max, value);
  return Number(value.toFixed(decimalsOf(size)));
}

// Sets a field's value the way a user edit would, so controlled components see it.
export function setFieldValueAsUser(field: HTMLInputElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
  if (setter) setter.call(field, value);
  else field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
}

let installed = false;

export function installWheelStepping(target: Window = window, now: () => number = () => performance.now()): void {
  if (installed) return;
  installed = true;
  let lastUnclaimed = Number.NEGATIVE_INFINITY;
  target.addEventListener(
    'wheel',
    (event) => {
      const field = wheelTarget(event.target instanceof Element ? event.target : null);
      const time = now();
      if (!field || field.disabled || field.readOnly) {
        lastUnclaimed = time;
        return;
      }
      if (time - lastUnclaimed < PASS_THROUGH_MS) {
        lastUnclaimed = time;
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      const rawDelta = event.deltaY !== 0 ? event.deltaY : event.deltaX;
      const delta = wheelDeltaPixels(event.deltaX, event.deltaY, event.deltaMode);
      const { steps, remainder } = wheelSteps(delta, event.deltaMode, rawDelta, remainders.get(field) ?? 0);
      remainders.set(field, remainder);
      if (steps === 0) return;
      const attributes = {
        step: field.getAttribute('step'),
        min: field.getAttribute('min'),
        max: field.getAttribute('max'),
      };
      const next = String(steppedValue(field.value, attributes, steps, event.shiftKey));
      if (next !== field.value) setFieldValueAsUser(field, next);
    },
    { capture: true, passive: false },
  );
}
