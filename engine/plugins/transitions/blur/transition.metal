// Both pictures blur towards the middle of the transition and cross there.
float4 blurred(float2 uv, float radius, bool outgoing, KVTX_ARGS) {
  float4 sum = float4(0.0);
  float total = 0.0;
  for (int i = -3; i <= 3; i++) {
    for (int j = -3; j <= 3; j++) {
      float2 offset = float2(float(i), float(j) * ratio) * (radius / 3.0);
      float weight = exp(-float(i * i + j * j) / 8.0);
      sum += (outgoing ? getFromColor(uv + offset) : getToColor(uv + offset)) * weight;
      total += weight;
    }
  }
  return sum / total;
}

TRANSITION(uv) {
  float radius = sin(PI * progress) * max(strength, 0.0);
  float fade = smoothstep(0.2, 0.8, progress);
  return mix(blurred(uv, radius, true, KVTX_PASS), blurred(uv, radius, false, KVTX_PASS), fade);
}
