// The outgoing picture shrinks and fades while the incoming one shrinks into place.
float2 scaled(float2 uv, float scale) {
  return (uv - float2(0.5, 0.5)) / scale + float2(0.5, 0.5);
}

TRANSITION(uv) {
  float s = max(strength, 0.0);
  float fade = smoothstep(0.0, 1.0, progress);
  float outgoing = 1.0 + (1.0 / (1.0 + s) - 1.0) * progress;
  float incoming = 1.0 + (1.0 - progress) * s;
  return mix(getFromColor(scaled(uv, outgoing)), getToColor(scaled(uv, incoming)), fade);
}
