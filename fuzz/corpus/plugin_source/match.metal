// Colour match: moves the picture's Oklab statistics (mean and spread of lightness and of the two
// opponent axes) from those measured on this clip to those measured on the reference clip.

float3 linearToOklab(float3 c) {
  float l = 0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b;
  float m = 0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b;
  float s = 0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b;
  l = sign(l) * pow(abs(l), 1.0 / 3.0);
  m = sign(m) * pow(abs(m), 1.0 / 3.0);
  s = sign(s) * pow(abs(s), 1.0 / 3.0);
  return float3(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s);
}

float3 oklabToLinear(float3 lab) {
  float l = lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z;
  float m = lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z;
  float s = lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z;
  l = l * l * l;
  m = m * m * m;
  s = s * s * s;
  return float3(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}

EFFECT(uv) {
  float4 c = getColor(uv);
  if (c.a <= 0.0) return c;
  float3 lab = linearToOklab(toLinear(saturate(unpremultiply(c))));
  float3 srcMean = float3(srcL, srcA, srcB);
  float3 srcSpread = max(float3(srcSL, srcSA, srcSB), float3(0.001));
  float3 refMean = float3(refL, refA, refB);
  float3 refSpread = max(float3(refSL, refSA, refSB), float3(0.001));
  float3 moved = (lab - srcMean) * (refSpread / srcSpread) + refMean;
  float3 rgb = toDisplay(max(oklabToLinear(moved), float3(0.0)));
  return premultiply(saturate(rgb), c.a);
}
