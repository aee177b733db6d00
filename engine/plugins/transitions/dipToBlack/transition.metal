// Down to black over the first half, up to the incoming picture over the second.
TRANSITION(uv) {
  float4 dip = float4(0.0, 0.0, 0.0, 1.0);
  if (progress < 0.5) {
    return mix(getFromColor(uv), dip, progress * 2.0);
  }
  return mix(dip, getToColor(uv), (progress - 0.5) * 2.0);
}
