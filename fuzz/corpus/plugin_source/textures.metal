#include <metal_stdlib>
using namespace metal;
float4 f(texture2d<float> t, sampler s) { return t.read(uint2(1)) + t.get_width(); }
