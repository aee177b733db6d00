// A design-pixel box as percent placement on the canvas element, so it follows zoom and resize.
import type { CSSProperties } from 'react';
import type { Box, CanvasSize } from '../model/transformGesture.ts';

const percent = (value: number, of: number): string => `${(value / of) * 100}%`;

export function boxStyle(box: Box, canvas: CanvasSize): CSSProperties {
  return {
    left: percent(box.x, canvas.width),
    top: percent(box.y, canvas.height),
    width: percent(box.width, canvas.width),
    height: percent(box.height, canvas.height),
    transform: box.rotation ? `rotate(${box.rotation}deg)` : undefined,
  };
}

/** A pointer position on the canvas element in design pixels. */
export function designPoint(element: Element, clientX: number, clientY: number, canvas: CanvasSize): { x: number; y: number } {
  const rect = element.getBoundingClientRect();
  return {
    x: rect.width > 0 ? ((clientX - rect.left) / rect.width) * canvas.width : 0,
    y: rect.height > 0 ? ((clientY - rect.top) / rect.height) * canvas.height : 0,
  };
}
