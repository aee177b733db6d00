// After layout: the copies of a perspective extrusion shrink towards the vanishing point, a point
// of the canvas. Each copy's transform origin is set to that point in the copy's own unscaled
// coordinates, measured once the card is laid out.

/** Sets the transform origin of every perspective copy under `root`; answers how many were placed. */
export function placePerspectiveOrigins(root: HTMLElement): number {
  let placed = 0;
  for (const side of root.querySelectorAll<HTMLElement>('[data-vanish-x][data-vanish-y]')) {
    const plane = side.closest<HTMLElement>('.subtitle-perspective-plane');
    if (!plane) continue;
    const area = plane.getBoundingClientRect();
    const vx = area.left + (Number(side.dataset.vanishX) / 100) * area.width;
    const vy = area.top + (Number(side.dataset.vanishY) / 100) * area.height;
    for (const copy of side.querySelectorAll<HTMLElement>('[data-mask-transform]')) {
      const transform = copy.style.transform;
      copy.style.transform = 'none';
      const box = copy.getBoundingClientRect();
      copy.style.transform = transform;
      copy.style.transformOrigin = `${(vx - box.left).toFixed(2)}px ${(vy - box.top).toFixed(2)}px`;
      placed += 1;
    }
  }
  return placed;
}
