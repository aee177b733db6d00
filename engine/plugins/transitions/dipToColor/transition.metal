// Into the chosen colour over the first half, out of it over the second.
TRANSITION(uv) {
  float4 dip = float4(color.rgb, 1.0);
  if (progress < 0.5) {
    return mix(getFromColor(uv), dip, progress * 2.0);
  }
  return mix(dip, getToColor(uv), (progress - 0.5) * 2.0);
}
