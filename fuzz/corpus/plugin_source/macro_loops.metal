// Loops that macros would hide from the loop budget; each is refused.
#define LOOP for
#define W(c) c
#define S ;
#define OR 1) || (1
#define CAT(a, b) a##b
#define REPEAT(n) for (int i = 0; i < n; ++i)
float4 shade(float2 uv) {
  float n = 0.0;
  LOOP (;;) { n += 1.0; }
  W(while)(true) { n += 1.0; }
  for (int i = 0 S i < 3 S ++i) {}
  while (OR) {}
  CAT(f, or)(;;) {}
  REPEAT(3) { n += 1.0; }
  kvtx_loop_budget = 9;
  return float4(n);
}
