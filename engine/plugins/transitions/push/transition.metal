// Both pictures move together along the direction: the incoming one pushes the outgoing one out.
TRANSITION(uv) {
  float2 d = direction;
  float4 f = getFromColor(uv - d * progress);
  float4 t = getToColor(uv - d * (progress - 1.0));
  return t + f * (1.0 - t.a);
}
