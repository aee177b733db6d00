// Colour curves on the graphics card: a WebGL program that looks every channel of the frame up in
// a 256 × 1 table. No renderer when WebGL or any of its parts cannot be made.

const VERTEX = `attribute vec2 a_position;
varying vec2 v_uv;
void main() {
  v_uv = (a_position + 1.0) * 0.5;
  gl_Position = vec4(a_position, 0.0, 1.0);
}`;

const FRAGMENT = `precision mediump float;
uniform sampler2D u_frame;
uniform sampler2D u_lut;
varying vec2 v_uv;
float look(float c, int channel) {
  vec4 entry = texture2D(u_lut, vec2((clamp(c, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5));
  if (channel == 0) return entry.r;
  if (channel == 1) return entry.g;
  if (channel == 2) return entry.b;
  return entry.a;
}
void main() {
  vec4 c = texture2D(u_frame, v_uv);
  gl_FragColor = vec4(look(c.r, 0), look(c.g, 1), look(c.b, 2), look(c.a, 3));
}`;

export type CurvesFrameSource = HTMLVideoElement | HTMLImageElement | HTMLCanvasElement | ImageBitmap;

export interface CurvesRenderer {
  /** Uploads the 256-entry RGBA table. */
  setTable(table: Uint8Array): void;
  /** Draws the source at the canvas's current size; false when drawing failed. */
  draw(source: CurvesFrameSource): boolean;
  release(): void;
}

function compile(gl: WebGLRenderingContext, type: number, source: string): WebGLShader | undefined {
  const shader = gl.createShader(type);
  if (!shader) return undefined;
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    gl.deleteShader(shader);
    return undefined;
  }
  return shader;
}

function texture(gl: WebGLRenderingContext): WebGLTexture | undefined {
  const made = gl.createTexture();
  if (!made) return undefined;
  gl.bindTexture(gl.TEXTURE_2D, made);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  return made;
}

/** A curves renderer drawing into the canvas, or nothing when WebGL is not there. */
export function createCurvesRenderer(canvas: HTMLCanvasElement): CurvesRenderer | undefined {
  let gl: WebGLRenderingContext | null;
  try {
    gl = canvas.getContext('webgl', { alpha: true, antialias: false, depth: false, premultipliedAlpha: false, preserveDrawingBuffer: false });
  } catch {
    return undefined;
  }
  if (!gl) return undefined;
  const vertex = compile(gl, gl.VERTEX_SHADER, VERTEX);
  const fragment = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT);
  const program = gl.createProgram();
  if (!vertex || !fragment || !program) return undefined;
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return undefined;
  const buffer = gl.createBuffer();
  const frameTexture = texture(gl);
  const lutTexture = texture(gl);
  const position = gl.getAttribLocation(program, 'a_position');
  const frameUniform = gl.getUniformLocation(program, 'u_frame');
  const lutUniform = gl.getUniformLocation(program, 'u_lut');
  if (!buffer || !frameTexture || !lutTexture || position < 0 || !frameUniform || !lutUniform) return undefined;
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
  const context = gl;
  let released = false;

  return {
    setTable(table) {
      if (released) return;
      context.activeTexture(context.TEXTURE1);
      context.bindTexture(context.TEXTURE_2D, lutTexture);
      context.pixelStorei(context.UNPACK_FLIP_Y_WEBGL, false);
      context.texImage2D(context.TEXTURE_2D, 0, context.RGBA, 256, 1, 0, context.RGBA, context.UNSIGNED_BYTE, table);
    },
    draw(source) {
      if (released) return false;
      try {
        context.viewport(0, 0, canvas.width, canvas.height);
        context.useProgram(program);
        context.activeTexture(context.TEXTURE0);
        context.bindTexture(context.TEXTURE_2D, frameTexture);
        context.pixelStorei(context.UNPACK_FLIP_Y_WEBGL, true);
        context.texImage2D(context.TEXTURE_2D, 0, context.RGBA, context.RGBA, context.UNSIGNED_BYTE, source);
        context.pixelStorei(context.UNPACK_FLIP_Y_WEBGL, false);
        context.activeTexture(context.TEXTURE1);
        context.bindTexture(context.TEXTURE_2D, lutTexture);
        context.uniform1i(frameUniform, 0);
        context.uniform1i(lutUniform, 1);
        context.bindBuffer(context.ARRAY_BUFFER, buffer);
        context.enableVertexAttribArray(position);
        context.vertexAttribPointer(position, 2, context.FLOAT, false, 0, 0);
        context.drawArrays(context.TRIANGLES, 0, 6);
        return context.getError() === context.NO_ERROR;
      } catch {
        return false;
      }
    },
    release() {
      released = true;
      context.deleteTexture(frameTexture);
      context.deleteTexture(lutTexture);
      context.deleteBuffer(buffer);
      context.deleteProgram(program);
      context.getExtension('WEBGL_lose_context')?.loseContext();
    },
  };
}
