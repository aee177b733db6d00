// Where a window point lies on the program preview's picture, in percent of its width and height.

export const PROGRAM_VIEWER_SELECTOR = '.program-viewer-canvas';

/**
 * The point's offset from the top left corner of the preview's drawing surface, as percentages of
 * its size; nothing when the surface is missing, has no size, or the point lies outside it (its
 * edges count as inside).
 */
export function programViewerPoint(x: number, y: number, page: Pick<Document, 'querySelector'> = document): { readonly x: number; readonly y: number } | undefined {
  const surface = page.querySelector(PROGRAM_VIEWER_SELECTOR);
  if (!surface) return undefined;
  const box = surface.getBoundingClientRect();
  if (!(box.width > 0) || !(box.height > 0)) return undefined;
  if (x < box.left || x > box.left + box.width || y < box.top || y > box.top + box.height) return undefined;
  return { x: ((x - box.left) / box.width) * 100, y: ((y - box.top) / box.height) * 100 };
}
