// The profile bevel drawn on the GPU: from the glyph mask, the distance of every inside pixel to
// the edge (jump flooding), a height from the bevel's profile curve, then light and shade from the
// surface's slope. One WebGL 2 context serves every bevel on the page; without WebGL 2 or float
// colour buffers the bevel falls back to the surface filter.

export interface ProfileBevelParams {
  /** Heights 0..1 of the profile from the edge inwards (65 samples). */
  readonly profile: readonly number[];
  readonly invert: boolean;
  readonly strength: number;
  /** Light direction in degrees, clockwise from the x axis on screen, and its height above the surface. */
  readonly azimuth: number;
  readonly elevation: number;
  /** Colours as red, green, blue in 0..1. */
  readonly highlight: readonly [number, number, number];
  readonly shade: readonly [number, number, number];
  readonly highlightOpacity: number;
  readonly shadeOpacity: number;
  readonly shininess: number;
  readonly specular: number;
}

const VERTEX = `#version 300 es
in vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;

const SEED = `#version 300 es
precision highp float;
uniform sampler2D mask;
out vec4 color;
void main() {
  float alpha = texelFetch(mask, ivec2(gl_FragCoord.xy), 0).a;
  color = alpha < 0.5 ? vec4(0.0) : vec4(30000.0, 30000.0, 0.0, 0.0);
}`;

const FLOOD = `#version 300 es
precision highp float;
uniform sampler2D offsets;
uniform int step;
out vec4 color;
void main() {
  ivec2 size = textureSize(offsets, 0);
  ivec2 here = ivec2(gl_FragCoord.xy);
  vec2 own = texelFetch(offsets, here, 0).rg;
  if (own == vec2(0.0)) { color = vec4(0.0); return; }
  vec2 best = own;
  float bestLength = own.x >= 30000.0 ? 1e20 : dot(own, own);
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      if (dx == 0 && dy == 0) continue;
      ivec2 there = here + ivec2(dx, dy) * step;
      if (there.x < 0 || there.y < 0 || there.x >= size.x || there.y >= size.y) continue;
      vec2 theirs = texelFetch(offsets, there, 0).rg;
      if (theirs.x >= 30000.0) continue;
      vec2 candidate = vec2(there - here) + theirs;
      float len = dot(candidate, candidate);
      if (len < bestLength) { bestLength = len; best = candidate; }
    }
  }
  color = vec4(best, 0.0, 0.0);
}`;

const HEIGHT = `#version 300 es
precision highp float;
uniform sampler2D mask;
uniform sampler2D offsets;
uniform sampler2D profile;
uniform float width;
uniform float strength;
uniform bool invert;
out vec4 color;
void main() {
  ivec2 here = ivec2(gl_FragCoord.xy);
  float m = texelFetch(mask, here, 0).a;
  vec2 offset = texelFetch(offsets, here, 0).rg;
  float distance = offset.x >= 30000.0 ? 1e6 : length(offset);
  float d = m < 0.5 ? m - 0.5 : max(distance - 0.5, 0.0);
  float t = clamp(max(d, 0.0) / max(width, 0.001), 0.0, 1.0);
  float h = texture(profile, vec2((t * 255.0 + 0.5) / 256.0, 0.5)).r;
  if (invert) h = 1.0 - h;
  color = vec4(h * width * strength, 0.0, 0.0, 1.0);
}`;

const BLUR = `#version 300 es
precision highp float;
uniform sampler2D heights;
uniform vec2 direction;
uniform float sigma;
uniform int radius;
out vec4 color;
void main() {
  ivec2 size = textureSize(heights, 0);
  ivec2 here = ivec2(gl_FragCoord.xy);
  float sum = 0.0;
  float weights = 0.0;
  for (int i = -12; i <= 12; i++) {
    if (i < -radius || i > radius) continue;
    ivec2 there = clamp(here + ivec2(direction) * i, ivec2(0), size - 1);
    float w = exp(-float(i * i) / (2.0 * sigma * sigma));
    sum += texelFetch(heights, there, 0).r * w;
    weights += w;
  }
  color = vec4(sum / weights, 0.0, 0.0, 1.0);
}`;

const SHADE = `#version 300 es
precision highp float;
uniform sampler2D mask;
uniform sampler2D heights;
uniform vec3 light;
uniform vec3 highlight;
uniform vec3 shade;
uniform float highlightOpacity;
uniform float shadeOpacity;
uniform float shininess;
uniform float specular;
out vec4 color;
float h(ivec2 p) {
  ivec2 size = textureSize(heights, 0);
  return texelFetch(heights, clamp(p, ivec2(0), size - 1), 0).r;
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  float m = texelFetch(mask, p, 0).a;
  if (m <= 0.002) { color = vec4(0.0); return; }
  float gx = (h(p + ivec2(1, 1)) + 2.0 * h(p + ivec2(1, 0)) + h(p + ivec2(1, -1)) - h(p + ivec2(-1, 1)) - 2.0 * h(p + ivec2(-1, 0)) - h(p + ivec2(-1, -1))) / 8.0;
  // Rows run upwards here; the light is given for rows running down the screen.
  float gy = -(h(p + ivec2(1, 1)) + 2.0 * h(p + ivec2(0, 1)) + h(p + ivec2(-1, 1)) - h(p + ivec2(1, -1)) - 2.0 * h(p + ivec2(0, -1)) - h(p + ivec2(-1, -1))) / 8.0;
  vec3 n = normalize(vec3(-gx, -gy, 1.0));
  float flat_ = max(light.z, 0.05);
  float diff = max(dot(n, light), 0.0);
  float a1 = clamp((flat_ - diff) / flat_, 0.0, 1.0) * shadeOpacity;
  float a2 = clamp((diff - flat_) / max(1.0 - flat_, 0.05), 0.0, 1.0) * highlightOpacity;
  vec3 halfway = normalize(light + vec3(0.0, 0.0, 1.0));
  float tilt = 1.0 - n.z;
  float sp = pow(max(dot(n, halfway), 0.0), shininess) * specular * smoothstep(0.0, 0.02, tilt);
  vec3 c = shade * a1;
  float a = a1;
  c = highlight * a2 + c * (1.0 - a2);
  a = a2 + a * (1.0 - a2);
  c += highlight * sp;
  a = clamp(max(a, sp), 0.0, 1.0);
  color = vec4(min(c, vec3(a)), a) * m;
}`;

interface Programs {
  readonly gl: WebGL2RenderingContext;
  readonly canvas: HTMLCanvasElement;
  readonly seed: WebGLProgram;
  readonly flood: WebGLProgram;
  readonly height: WebGLProgram;
  readonly blur: WebGLProgram;
  readonly shade: WebGLProgram;
  readonly quad: WebGLVertexArrayObject;
}

let shared: Programs | null | undefined;

/** A linked program of `vertex` and `fragment` with the quad corners at attribute 0; `what` names it in errors. */
export function linkQuadProgram(gl: WebGL2RenderingContext, vertex: string, fragment: string, what: string): WebGLProgram {
  const program = gl.createProgram()!;
  for (const [type, source] of [
    [gl.VERTEX_SHADER, vertex],
    [gl.FRAGMENT_SHADER, fragment],
  ] as const) {
    const shader = gl.createShader(type)!;
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(`${what} shader: ${gl.getShaderInfoLog(shader)}`);
    gl.attachShader(program, shader);
  }
  gl.bindAttribLocation(program, 0, 'corner');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(`${what} program: ${gl.getProgramInfoLog(program)}`);
  return program;
}

function compile(gl: WebGL2RenderingContext, fragment: string): WebGLProgram {
  return linkQuadProgram(gl, VERTEX, fragment, 'bevel');
}

/** The page's one bevel context, made on first use; null where WebGL 2 or float colour buffers are missing. */
function programs(): Programs | null {
  if (shared !== undefined) return shared;
  shared = null;
  if (typeof document === 'undefined') return shared;
  const canvas = document.createElement('canvas');
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: true, preserveDrawingBuffer: true, antialias: false });
  if (!gl || !gl.getExtension('EXT_color_buffer_float')) return shared;
  try {
    const quad = gl.createVertexArray()!;
    gl.bindVertexArray(quad);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    shared = { gl, canvas, quad, seed: compile(gl, SEED), flood: compile(gl, FLOOD), height: compile(gl, HEIGHT), blur: compile(gl, BLUR), shade: compile(gl, SHADE) };
  } catch {
    shared = null;
  }
  return shared;
}

export function isProfileBevelSupported(): boolean {
  return programs() !== null;
}

/** The 65 profile samples spread over 256 entries by linear interpolation, as bytes. */
export function profileTable(samples: readonly number[]): Uint8Array {
  const table = new Uint8Array(256);
  const last = Math.max(1, samples.length - 1);
  for (let i = 0; i < 256; i += 1) {
    const at = (i / 255) * last;
    const low = Math.floor(at);
    const high = Math.min(last, low + 1);
    const value = (samples[low] ?? 0) + ((samples[high] ?? 0) - (samples[low] ?? 0)) * (at - low);
    table[i] = Math.round(Math.min(1, Math.max(0, value)) * 255);
  }
  return table;
}

function target(
  gl: WebGL2RenderingContext,
  format: number,
  type: number,
  width: number,
  height: number,
  channels: number,
): { texture: WebGLTexture; framebuffer: WebGLFramebuffer } {
  const texture = gl.createTexture()!;
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, channels, type, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  const framebuffer = gl.createFramebuffer()!;
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  return { texture, framebuffer };
}

let cache:
  | { width: number; height: number; textures: Record<string, { texture: WebGLTexture; framebuffer: WebGLFramebuffer }>; mask: WebGLTexture; profile: WebGLTexture }
  | undefined;

function resources(p: Programs, width: number, height: number) {
  if (cache && cache.width === width && cache.height === height) return cache;
  const { gl } = p;
  if (cache) {
    // A new size: the old targets go before new ones are made, so the GPU holds one set.
    for (const { texture, framebuffer } of Object.values(cache.textures)) {
      gl.deleteTexture(texture);
      gl.deleteFramebuffer(framebuffer);
    }
    gl.deleteTexture(cache.mask);
    gl.deleteTexture(cache.profile);
  }
  const textures = {
    offsetsA: target(gl, gl.RG16F, gl.HALF_FLOAT, width, height, gl.RG),
    offsetsB: target(gl, gl.RG16F, gl.HALF_FLOAT, width, height, gl.RG),
    heightA: target(gl, gl.R32F, gl.FLOAT, width, height, gl.RED),
    heightB: target(gl, gl.R32F, gl.FLOAT, width, height, gl.RED),
  };
  const plain = () => {
    const texture = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return texture;
  };
  cache = { width, height, textures, mask: plain(), profile: plain() };
  return cache;
}

/**
 * Draws the profile bevel of a glyph mask (its alpha) into the output canvas, same size as the
 * mask. `width` is the bevel width and `smoothing` the height blur, both in mask pixels.
 * Answers false (drawing nothing) where the GPU path is not available.
 */
export function renderProfileBevel(
  mask: HTMLCanvasElement | OffscreenCanvas | ImageBitmap,
  params: ProfileBevelParams,
  width: number,
  smoothing: number,
  output: HTMLCanvasElement,
): boolean {
  const p = programs();
  if (!p || mask.width < 1 || mask.height < 1) return false;
  const { gl } = p;
  const w = mask.width;
  const h = mask.height;
  p.canvas.width = w;
  p.canvas.height = h;
  const r = resources(p, w, h);
  gl.viewport(0, 0, w, h);
  gl.bindVertexArray(p.quad);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, r.mask);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, mask as TexImageSource);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.bindTexture(gl.TEXTURE_2D, r.profile);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8, 256, 1, 0, gl.RED, gl.UNSIGNED_BYTE, profileTable(params.profile));

  const bind = (program: WebGLProgram, unit: number, name: string, texture: WebGLTexture) => {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1i(gl.getUniformLocation(program, name), unit);
  };
  const draw = (framebuffer: WebGLFramebuffer | null) => {
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.drawArrays(gl.TRIANGLES, 0, 6);
  };

  gl.useProgram(p.seed);
  bind(p.seed, 0, 'mask', r.mask);
  draw(r.textures.offsetsA.framebuffer);

  let from = r.textures.offsetsA;
  let to = r.textures.offsetsB;
  const steps: number[] = [];
  for (let step = 2 ** Math.ceil(Math.log2(Math.max(2, width * 1.5))); step >= 1; step /= 2) steps.push(step);
  steps.push(1);
  gl.useProgram(p.flood);
  for (const step of steps) {
    bind(p.flood, 0, 'offsets', from.texture);
    gl.uniform1i(gl.getUniformLocation(p.flood, 'step'), step);
    draw(to.framebuffer);
    [from, to] = [to, from];
  }

  gl.useProgram(p.height);
  bind(p.height, 0, 'mask', r.mask);
  bind(p.height, 1, 'offsets', from.texture);
  bind(p.height, 2, 'profile', r.profile);
  gl.uniform1f(gl.getUniformLocation(p.height, 'width'), width);
  gl.uniform1f(gl.getUniformLocation(p.height, 'strength'), params.strength);
  gl.uniform1i(gl.getUniformLocation(p.height, 'invert'), params.invert ? 1 : 0);
  draw(r.textures.heightA.framebuffer);
  let heights = r.textures.heightA;

  if (smoothing > 0.05) {
    const sigma = Math.min(4.5, smoothing);
    const radius = Math.min(12, Math.ceil(sigma * 2.5));
    gl.useProgram(p.blur);
    gl.uniform1f(gl.getUniformLocation(p.blur, 'sigma'), sigma);
    gl.uniform1i(gl.getUniformLocation(p.blur, 'radius'), radius);
    for (const [direction, out] of [
      [[1, 0], r.textures.heightB],
      [[0, 1], r.textures.heightA],
    ] as const) {
      bind(p.blur, 0, 'heights', heights.texture);
      gl.uniform2f(gl.getUniformLocation(p.blur, 'direction'), direction[0], direction[1]);
      draw(out.framebuffer);
      heights = out;
    }
  }

  const az = (params.azimuth * Math.PI) / 180;
  const el = (params.elevation * Math.PI) / 180;
  gl.useProgram(p.shade);
  bind(p.shade, 0, 'mask', r.mask);
  bind(p.shade, 1, 'heights', heights.texture);
  gl.uniform3f(gl.getUniformLocation(p.shade, 'light'), Math.cos(az) * Math.cos(el), Math.sin(az) * Math.cos(el), Math.sin(el));
  gl.uniform3f(gl.getUniformLocation(p.shade, 'highlight'), ...params.highlight);
  gl.uniform3f(gl.getUniformLocation(p.shade, 'shade'), ...params.shade);
  gl.uniform1f(gl.getUniformLocation(p.shade, 'highlightOpacity'), params.highlightOpacity);
  gl.uniform1f(gl.getUniformLocation(p.shade, 'shadeOpacity'), params.shadeOpacity);
  gl.uniform1f(gl.getUniformLocation(p.shade, 'shininess'), params.shininess);
  gl.uniform1f(gl.getUniformLocation(p.shade, 'specular'), params.specular);
  gl.clearColor(0, 0, 0, 0);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.clear(gl.COLOR_BUFFER_BIT);
  draw(null);

  output.width = w;
  output.height = h;
  const context = output.getContext('2d');
  if (!context) return false;
  context.clearRect(0, 0, w, h);
  context.drawImage(p.canvas, 0, 0);
  return true;
}

/** Capture settings of a bevel of CSS width on a screen of the given pixel ratio. */
export function profileBevelCapture(widthCss: number, devicePixelRatio: number): { pad: number; scale: number } {
  return { pad: Math.min(64, Math.max(4, widthCss * 0.1)), scale: Math.min(2, Math.max(1, devicePixelRatio || 1)) };
}
