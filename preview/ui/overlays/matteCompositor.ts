// The track-matte composite on the graphics card: the target picture cut by the matte picture's
// alpha or luma (inverted when asked), with the matte source drawn over or under it when it is
// shown. WebGL 1 on a canvas of its own; `createMatteCompositor` answers nothing where WebGL is
// missing or the program does not build, and the caller keeps its CPU composite.

export interface MatteCompositeOptions {
  readonly channel: 'alpha' | 'luma';
  readonly inverted: boolean;
  readonly showSource: boolean;
  readonly sourceAboveTarget: boolean;
}

export interface MatteCompositor {
  /** Draws the composite at width × height; false when the context is lost or a picture cannot be read. */
  render(target: TexImageSource, matte: TexImageSource, width: number, height: number, options: MatteCompositeOptions): boolean;
}

const VERTEX = `
attribute vec2 aPosition;
varying vec2 vUv;
void main() {
  vUv = vec2((aPosition.x + 1.0) / 2.0, (1.0 - aPosition.y) / 2.0);
  gl_Position = vec4(aPosition, 0.0, 1.0);
}`;

const FRAGMENT = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTarget;
uniform sampler2D uMatte;
uniform float uLuma;
uniform float uInverted;
uniform float uShowSource;
uniform float uSourceAbove;
varying vec2 vUv;
void main() {
  vec4 t = texture2D(uTarget, vUv);
  vec4 m = texture2D(uMatte, vUv);
  float s = uLuma > 0.5 ? dot(m.rgb, vec3(0.2126, 0.7152, 0.0722)) * m.a : m.a;
  float amount = uInverted > 0.5 ? 1.0 - s : s;
  float a = t.a * amount;
  vec4 tp = vec4(t.rgb * a, a);
  vec4 mp = vec4(m.rgb * m.a, m.a);
  vec4 result = tp;
  if (uShowSource > 0.5) result = uSourceAbove > 0.5 ? mp + tp * (1.0 - mp.a) : tp + mp * (1.0 - tp.a);
  gl_FragColor = result;
}`;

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

function texture(gl: WebGLRenderingContext, unit: number): WebGLTexture | null {
  const made = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, made);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  return made;
}

export function createMatteCompositor(canvas: HTMLCanvasElement | OffscreenCanvas): MatteCompositor | undefined {
  const gl = canvas.getContext('webgl', { premultipliedAlpha: true, alpha: true, antialias: false, preserveDrawingBuffer: true }) as WebGLRenderingContext | null;
  if (!gl) return undefined;
  const vertex = compile(gl, gl.VERTEX_SHADER, VERTEX);
  const fragment = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT);
  const program = gl.createProgram();
  if (!vertex || !fragment || !program) return undefined;
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return undefined;
  gl.useProgram(program);
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  const position = gl.getAttribLocation(program, 'aPosition');
  gl.enableVertexAttribArray(position);
  gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
  const targetTexture = texture(gl, 0);
  const matteTexture = texture(gl, 1);
  gl.uniform1i(gl.getUniformLocation(program, 'uTarget'), 0);
  gl.uniform1i(gl.getUniformLocation(program, 'uMatte'), 1);
  const uniform = (name: string) => gl.getUniformLocation(program, name);
  const luma = uniform('uLuma');
  const inverted = uniform('uInverted');
  const showSource = uniform('uShowSource');
  const sourceAbove = uniform('uSourceAbove');

  return {
    render(target, matte, width, height, options) {
      if (gl.isContextLost()) return false;
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      try {
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, targetTexture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, target);
        gl.activeTexture(gl.TEXTURE1);
        gl.bindTexture(gl.TEXTURE_2D, matteTexture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, matte);
      } catch {
        return false;
      }
      gl.viewport(0, 0, width, height);
      gl.uniform1f(luma, options.channel === 'luma' ? 1 : 0);
      gl.uniform1f(inverted, options.inverted ? 1 : 0);
      gl.uniform1f(showSource, options.showSource ? 1 : 0);
      gl.uniform1f(sourceAbove, options.sourceAboveTarget ? 1 : 0);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      return gl.getError() === gl.NO_ERROR;
    },
  };
}
