// The incoming picture slides in along the direction over the outgoing one, which stays put.
TRANSITION(uv) {
  float4 f = getFromColor(uv);
  float4 t = getToColor(uv - direction * (progress - 1.0));
  return t + f * (1.0 - t.a);
}
