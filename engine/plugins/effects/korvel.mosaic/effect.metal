// Mosaic over a region: inside the ellipse or rectangle (centre on −1..1 with y up, as uv runs;
// size in percent of the picture) every pixel takes the colour at the middle of its square cell;
// outside it the picture stays as it is. The cell is a percent of the picture's width, square on
// screen.

EFFECT(uv) {
  float2 middle = float2(0.5, 0.5) + center * 0.5;
  float2 reach = max(float2(regionWidth, regionHeight) * 0.005, float2(0.0001));
  float2 d = (uv - middle) / reach;
  bool inside = shape > 0.5 ? (abs(d.x) <= 1.0 && abs(d.y) <= 1.0) : dot(d, d) <= 1.0;
  if (!inside) return getColor(uv);
  float2 size = max(float2(cell * 0.01, cell * 0.01 * ratio), pixelSize);
  float2 cellMiddle = (floor(uv / size) + 0.5) * size;
  return getColor(clamp(cellMiddle, float2(0.0), float2(1.0)));
}
