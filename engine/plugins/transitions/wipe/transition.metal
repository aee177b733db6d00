// A soft edge travels along the direction; behind it the incoming picture shows.
TRANSITION(uv) {
  float w = max(softness, 0.0001);
  float along = dot(uv - float2(0.5, 0.5), direction) + 0.5;
  float edge = progress * (1.0 + w) - w * 0.5;
  float m = 1.0 - smoothstep(edge - w * 0.5, edge + w * 0.5, along);
  return mix(getFromColor(uv), getToColor(uv), m);
}
