// The perspective extrusion ray-marched on the GPU: for every output pixel, the ray from the camera
// through it is followed back into depth, sampling the text's mask scaled about the vanishing point,
// and the side's colour along its depth is gathered front to back. One WebGL 2 context serves every
// extrusion on the page; without WebGL 2 the layer stack draws scaled copies of the text instead.

import { linkQuadProgram } from './profileBevel.ts';

export interface ExtrusionRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export interface GpuExtrusionInput {
  /** The text's mask and where it lies, in the layer's CSS pixels. */
  readonly mask: HTMLCanvasElement;
  readonly maskRect: ExtrusionRect;
  readonly maskScale: number;
  /** The vanishing point in the layer's CSS pixels. */
  readonly vanish: { readonly x: number; readonly y: number };
  readonly camera: number;
  readonly depth: number;
  /** 256 RGBA entries of the side's colour from front to back. */
  readonly lut: Uint8Array;
  readonly devicePixelRatio: number;
}

/** Most pixels an extrusion is rendered with. */
export const EXTRUSION_MAX_PIXELS = 16_000_000;

/** The box covering the mask and its far end, whose corners move towards V by camera ÷ (camera + depth). */
export function extrusionOutputRect(mask: ExtrusionRect, vanish: { x: number; y: number }, camera: number, depth: number): ExtrusionRect {
  const k = camera / (camera + Math.max(0, depth));
  const xs = [mask.left, mask.left + mask.width];
  const ys = [mask.top, mask.top + mask.height];
  const allX = [...xs, ...xs.map((x) => vanish.x + (x - vanish.x) * k)];
  const allY = [...ys, ...ys.map((y) => vanish.y + (y - vanish.y) * k)];
  const left = Math.min(...allX);
  const top = Math.min(...allY);
  return { left, top, width: Math.max(...allX) - left, height: Math.max(...allY) - top };
}

/** Output pixels per CSS pixel: the device ratio, reduced so the output has at most 16 million pixels (never below 0.25). */
export function extrusionOutputScale(devicePixelRatio: number, width: number, height: number): number {
  return Math.max(0.25, Math.min(devicePixelRatio > 0 ? devicePixelRatio : 1, Math.sqrt(EXTRUSION_MAX_PIXELS / Math.max(1, width * height))));
}

const VERTEX = `#version 300 es
in vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;

const MARCH = `#version 300 es
precision highp float;
uniform sampler2D mask;
uniform sampler2D lut;
uniform vec2 outOrigin;
uniform float outScale;
uniform float outHeight;
uniform vec2 vanish;
uniform float camera;
uniform float depth;
uniform vec4 maskRect;
uniform float maskScale;
out vec4 color;
void main() {
  vec2 pixel = vec2(gl_FragCoord.x, outHeight - gl_FragCoord.y);
  vec2 p = outOrigin + pixel / outScale;
  vec2 d = (p - vanish) / camera;
  float z0 = 0.0;
  float z1 = depth;
  for (int axis = 0; axis < 2; axis++) {
    float lo = maskRect[axis];
    float hi = lo + maskRect[axis + 2];
    if (abs(d[axis]) < 1e-6) {
      if (p[axis] < lo || p[axis] > hi) { color = vec4(0.0); return; }
    } else {
      float za = (lo - p[axis]) / d[axis];
      float zb = (hi - p[axis]) / d[axis];
      z0 = max(z0, min(za, zb));
      z1 = min(z1, max(za, zb));
    }
  }
  if (z1 <= z0) { color = vec4(0.0); return; }
  float speed = length(d) * maskScale;
  float dz = speed > 1e-9 ? 0.75 / speed : z1 - z0;
  dz = max(dz, (z1 - z0) / 4000.0);
  vec3 sum = vec3(0.0);
  float alpha = 0.0;
  for (int i = 0; i < 4000; i++) {
    float z = z0 + float(i) * dz;
    if (z > z1) break;
    vec2 q = p + d * z;
    vec2 uv = (q - maskRect.xy) / maskRect.zw;
    float a = (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) ? 0.0 : texture(mask, uv).a;
    if (a > 0.002) {
      float t = clamp(z / max(depth, 1e-6), 0.0, 1.0);
      vec3 side = texture(lut, vec2(t * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).rgb;
      float w = a * (1.0 - alpha);
      sum += side * w;
      alpha += w;
      if (alpha > 0.995) break;
    }
  }
  color = vec4(sum, alpha);
}`;

interface MarchProgram {
  readonly gl: WebGL2RenderingContext;
  readonly canvas: HTMLCanvasElement;
  readonly program: WebGLProgram;
  readonly quad: WebGLVertexArrayObject;
  readonly mask: WebGLTexture;
  readonly lut: WebGLTexture;
}

let shared: MarchProgram | null | undefined;

function linearTexture(gl: WebGL2RenderingContext): WebGLTexture {
  const texture = gl.createTexture()!;
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  return texture;
}

function program(): MarchProgram | null {
  if (shared !== undefined) return shared;
  shared = null;
  if (typeof document === 'undefined') return shared;
  const canvas = document.createElement('canvas');
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: true, preserveDrawingBuffer: true, antialias: false });
  if (!gl) return shared;
  try {
    const made = linkQuadProgram(gl, VERTEX, MARCH, 'extrusion');
    const quad = gl.createVertexArray()!;
    gl.bindVertexArray(quad);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    shared = { gl, canvas, program: made, quad, mask: linearTexture(gl), lut: linearTexture(gl) };
  } catch {
    shared = null;
  }
  return shared;
}

export function isGpuExtrusionSupported(): boolean {
  return program() !== null;
}

/**
 * Renders the extruded side of a mask into `output` (sized to the output box at the output scale)
 * and answers where the output lies in the layer, or nothing where the GPU path is missing.
 */
export function renderGpuExtrusion(input: GpuExtrusionInput, output: HTMLCanvasElement): ExtrusionRect | undefined {
  const p = program();
  if (!p || input.mask.width < 1 || input.mask.height < 1 || input.camera <= 0) return undefined;
  const rect = extrusionOutputRect(input.maskRect, input.vanish, input.camera, input.depth);
  const scale = extrusionOutputScale(input.devicePixelRatio, rect.width, rect.height);
  const w = Math.max(1, Math.round(rect.width * scale));
  const h = Math.max(1, Math.round(rect.height * scale));
  const { gl } = p;
  p.canvas.width = w;
  p.canvas.height = h;
  gl.viewport(0, 0, w, h);
  gl.useProgram(p.program);
  gl.bindVertexArray(p.quad);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, p.mask);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, input.mask);
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_2D, p.lut);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, input.lut);
  const at = (name: string) => gl.getUniformLocation(p.program, name);
  gl.uniform1i(at('mask'), 0);
  gl.uniform1i(at('lut'), 1);
  gl.uniform2f(at('outOrigin'), rect.left, rect.top);
  gl.uniform1f(at('outScale'), scale);
  gl.uniform1f(at('outHeight'), h);
  gl.uniform2f(at('vanish'), input.vanish.x, input.vanish.y);
  gl.uniform1f(at('camera'), input.camera);
  gl.uniform1f(at('depth'), Math.max(0, input.depth));
  gl.uniform4f(at('maskRect'), input.maskRect.left, input.maskRect.top, Math.max(1e-3, input.maskRect.width), Math.max(1e-3, input.maskRect.height));
  gl.uniform1f(at('maskScale'), input.maskScale);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.clearColor(0, 0, 0, 0);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.drawArrays(gl.TRIANGLES, 0, 6);
  output.width = w;
  output.height = h;
  const context = output.getContext('2d');
  if (!context) return undefined;
  context.clearRect(0, 0, w, h);
  context.drawImage(p.canvas, 0, 0);
  return rect;
}
