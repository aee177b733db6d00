// The process-wide headless GL context, its thread, program compilation and full-screen passes.
#include "platform/gpu/gpu.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace korvel::platform::gpu {
namespace {

// Line numbers the composed program gives each part, so that a compiler message tells which text
// it is about: host texts keep their natural numbers, the user's file starts at kSourceBase + 1 and
// the kernel at kKernelBase + 1.
constexpr int kSourceBase = 1000000;
constexpr int kKernelBase = 2000000;

// Definitions of the plug-in subset that GLSL lacks, placed before every host prelude.
constexpr std::string_view kSubsetDefinitions = R"GLSL(
#define saturate(x) clamp((x), 0.0, 1.0)
#define atan2(y, x) atan((y), (x))
#define fmod(a, b) ((a) - (b) * trunc((a) / (b)))
#define rsqrt(x) inversesqrt(x)
#define fabs(x) abs(x)
#define powr(a, b) pow((a), (b))
#define rint(x) roundEven(x)
#define fmin(a, b) min((a), (b))
#define fmax(a, b) max((a), (b))
#define select(a, b, c) mix((a), (b), (c))
#define length_squared(v) dot((v), (v))
#define distance_squared(a, b) dot((a) - (b), (a) - (b))
#define log10(x) (log(x) * 0.43429448190325176)
#define copysign(a, b) (abs(a) * sign(b))
#define dfdx(x) dFdx(x)
#define dfdy(x) dFdy(x)
#define M_PI_F 3.14159265358979323846
#define M_PI_2_F 1.57079632679489661923
#define M_E_F 2.71828182845904523536
#define FLT_MAX 3.402823466e+38
#define FLT_MIN 1.175494351e-38
#define FLT_EPSILON 1.192092896e-07
#define HALF_MAX 65504.0
int kvtx_loop_budget = KVTX_LOOP_BUDGET;
bool kvtx_loop_step() { kvtx_loop_budget -= 1; return kvtx_loop_budget >= 0; }
)GLSL";

constexpr std::string_view kVertexShader = R"GLSL(#version 450 core
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)GLSL";

// Runs every GL call of the process on one thread that owns the context.
class GlThread {
 public:
  GlThread() : thread_([this] { loop(); }) { thread_.detach(); }

  template <class F>
  auto run(F work) -> decltype(work()) {
    using R = decltype(work());
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return result.get();
  }

  // Queues work without waiting (releasing GL objects).
  void post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
};

GlThread& gl_thread() {
  // Never destroyed: the thread may still be parked when the process exits.
  static auto* thread = new GlThread();
  return *thread;
}

// Context state; touched only on the GL thread.
struct Context {
  bool tried = false;
  std::string error;  // empty when the context works
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint vertex_array = 0;
  GLuint vertex_shader = 0;
  GLuint framebuffer = 0;
  GLuint target = 0;
  int target_width = 0;
  int target_height = 0;
  struct Slot {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
  };
  std::vector<Slot> inputs;
  GLuint volume = 0;
  int volume_size = 0;
};

Context& context_state() {
  static Context context;
  return context;
}

std::string egl_error_text(std::string_view what) { return fmt::format("{}（EGL 0x{:x}）", what, eglGetError()); }

// Makes the context on the GL thread, once.
const std::string& ensure_context() {
  Context& c = context_state();
  if (c.tried) {
    return c.error;
  }
  c.tried = true;
  auto fail = [&](std::string why) -> const std::string& {
    c.error = "無法建立 OpenGL 環境：" + why;
    return c.error;
  };
  c.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (c.display == EGL_NO_DISPLAY) {
    return fail(egl_error_text("no surfaceless EGL display"));
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(c.display, &major, &minor)) {
    return fail(egl_error_text("eglInitialize failed"));
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    return fail(egl_error_text("OpenGL API not available"));
  }
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(c.display, config_attributes, &config, 1, &count) || count < 1) {
    return fail(egl_error_text("no EGL config for OpenGL"));
  }
  const EGLint context_attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, context_attributes);
  if (c.context == EGL_NO_CONTEXT) {
    return fail(egl_error_text("no OpenGL 4.5 core context"));
  }
  if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) {
    return fail(egl_error_text("eglMakeCurrent failed"));
  }
  glGenVertexArrays(1, &c.vertex_array);
  glGenFramebuffers(1, &c.framebuffer);
  c.vertex_shader = glCreateShader(GL_VERTEX_SHADER);
  const char* text = kVertexShader.data();
  const GLint length = static_cast<GLint>(kVertexShader.size());
  glShaderSource(c.vertex_shader, 1, &text, &length);
  glCompileShader(c.vertex_shader);
  GLint ok = 0;
  glGetShaderiv(c.vertex_shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    return fail("the full-screen vertex shader does not compile");
  }
  return c.error;
}

std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

std::string program_log(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

}  // namespace

class Program {
 public:
  struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
  };

  explicit Program(GLuint id) : id_(id) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    const GLuint id = id_;
    gl_thread().post([id] { glDeleteProgram(id); });
  }

  [[nodiscard]] GLuint id() const noexcept { return id_; }
  [[nodiscard]] const Uniform* uniform(const std::string& name) const {
    auto it = uniforms_.find(name);
    return it == uniforms_.end() ? nullptr : &it->second;
  }
  void add_uniform(std::string name, Uniform u) { uniforms_.emplace(std::move(name), u); }

 private:
  GLuint id_;
  std::map<std::string, Uniform, std::less<>> uniforms_;
};

std::expected<void, std::string> available() {
  std::string error = gl_thread().run([] { return ensure_context(); });
  if (!error.empty()) {
    return std::unexpected(error);
  }
  return {};
}

namespace {

// Rewrites one compiler message line "0:L(C): error: text" into the user's file terms.
struct MappedLog {
  std::vector<SourceProblem> problems;
  std::vector<std::string> lines;
};

MappedLog map_compiler_log(const std::string& log, const TranslatedSource& source, const std::string& file_name) {
  static const std::regex line_form(R"(^\s*\d+:(\d+)\((\d+)\):\s*(error|warning):\s*(.*)$)");
  MappedLog out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, line_form)) {
      if (!line.empty()) {
        out.lines.push_back(line);
      }
      continue;
    }
    const int at_line = std::stoi(m[1]);
    const int at_column = std::stoi(m[2]) + 1;  // the compiler counts columns from 0
    const std::string kind = m[3];
    std::string text = m[4];
    if (kind != "error") {
      continue;
    }
    if (at_line > kSourceBase && at_line <= kKernelBase) {
      const int user_line = at_line - kSourceBase;
      const int user_column = source.source_column(user_line, at_column);
      out.problems.push_back({user_line, user_column, text});
      out.lines.push_back(fmt::format("{}:{}:{}: error: {}", file_name, user_line, user_column, text));
    } else if (at_line > kKernelBase) {
      out.lines.push_back(fmt::format("host kernel:{}:{}: error: {}", at_line - kKernelBase, at_column, text));
    } else {
      out.lines.push_back(fmt::format("host prelude:{}:{}: error: {}", at_line, at_column, text));
    }
  }
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) {
      out += '\n';
    }
    out += l;
  }
  return out;
}

}  // namespace

std::expected<std::shared_ptr<const Program>, CompileFailure> compile_program(const ProgramTexts& texts) {
  auto translated = translate_plugin_source(texts.source);
  if (!translated) {
    CompileFailure failure;
    failure.problems = translated.error();
    std::vector<std::string> lines;
    for (const auto& p : failure.problems) {
      lines.push_back(fmt::format("{}:{}:{}: error: {}", texts.file_name, p.line, p.column, p.message));
    }
    failure.log = join_lines(lines);
    return std::unexpected(std::move(failure));
  }
  const std::string fragment =
      fmt::format("#version 450 core\n#define KVTX_LOOP_BUDGET {}\n#line 3\n{}\n{}\n#line {}\n{}\n#line {}\n{}\n",
                  kLoopBudgetPerPixel, kSubsetDefinitions, texts.prelude, kSourceBase + 1, translated->text,
                  kKernelBase + 1, texts.kernel);

  return gl_thread().run([&]() -> std::expected<std::shared_ptr<const Program>, CompileFailure> {
    if (const std::string& error = ensure_context(); !error.empty()) {
      return std::unexpected(CompileFailure{{}, error});
    }
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* text = fragment.c_str();
    const GLint length = static_cast<GLint>(fragment.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      auto mapped = map_compiler_log(shader_log(shader), *translated, texts.file_name);
      glDeleteShader(shader);
      CompileFailure failure{std::move(mapped.problems), join_lines(mapped.lines)};
      if (failure.log.empty()) {
        failure.log = "the shader does not compile";
      }
      return std::unexpected(std::move(failure));
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, context_state().vertex_shader);
    glAttachShader(id, shader);
    glLinkProgram(id);
    glDetachShader(id, shader);
    glDeleteShader(shader);
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      auto mapped = map_compiler_log(program_log(id), *translated, texts.file_name);
      glDeleteProgram(id);
      CompileFailure failure{std::move(mapped.problems), join_lines(mapped.lines)};
      if (failure.log.empty()) {
        failure.log = "the shader does not link";
      }
      return std::unexpected(std::move(failure));
    }
    auto program = std::make_shared<Program>(id);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
      std::string key = name;
      if (auto bracket = key.find('['); bracket != std::string::npos) {
        key.resize(bracket);
      }
      program->add_uniform(key, {glGetUniformLocation(id, name), size, type});
    }
    return std::shared_ptr<const Program>(std::move(program));
  });
}

namespace {

// Makes sure `texture` is a `kind` texture of the given size and internal format.
bool ensure_texture_2d(GLuint& texture, int& have_width, int& have_height, int width, int height) {
  if (texture != 0 && have_width == width && have_height == height) {
    return true;
  }
  if (texture != 0) {
    glDeleteTextures(1, &texture);
    texture = 0;
  }
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, width, height);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    texture = 0;
    return false;
  }
  have_width = width;
  have_height = height;
  return true;
}

}  // namespace

std::expected<Image, std::string> run_pass(const Program& program, const PassInputs& inputs, int width, int height) {
  if (width < 1 || height < 1 || width > kMaxTargetEdge || height > kMaxTargetEdge) {
    return std::unexpected(fmt::format("pass size {}×{} is outside 1..{}", width, height, kMaxTargetEdge));
  }
  if (inputs.textures.size() > 8) {
    return std::unexpected("a pass reads at most 8 textures");
  }
  auto result = Image::create_unset(width, height);
  if (!result) {
    return std::unexpected(result.error());
  }
  std::string error = gl_thread().run([&]() -> std::string {
    if (const std::string& e = ensure_context(); !e.empty()) {
      return e;
    }
    Context& c = context_state();
    while (glGetError() != GL_NO_ERROR) {
    }
    // Textures are made on a unit no input uses, so that making one never unbinds an input.
    glActiveTexture(GL_TEXTURE15);
    if (!ensure_texture_2d(c.target, c.target_width, c.target_height, width, height)) {
      return fmt::format("cannot make a {}×{} target texture", width, height);
    }
    glUseProgram(program.id());
    if (c.inputs.size() < inputs.textures.size()) {
      c.inputs.resize(inputs.textures.size());
    }
    for (std::size_t i = 0; i < inputs.textures.size(); ++i) {
      const TextureInput& input = inputs.textures[i];
      const Program::Uniform* u = program.uniform(input.name);
      if (u == nullptr || input.image == nullptr || input.image->empty()) {
        continue;
      }
      auto& slot = c.inputs[i];
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
      if (!ensure_texture_2d(slot.texture, slot.width, slot.height, input.image->width(), input.image->height())) {
        return fmt::format("cannot make a {}×{} input texture", input.image->width(), input.image->height());
      }
      glBindTexture(GL_TEXTURE_2D, slot.texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, input.image->width(), input.image->height(), GL_RGBA, GL_FLOAT,
                      input.image->pixels().data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      const GLint wrap = input.outside == Outside::transparent ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      const float border[4] = {0, 0, 0, 0};
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
      glUniform1i(u->location, static_cast<GLint>(i));
    }
    if (inputs.volume != nullptr && inputs.volume->size > 0) {
      if (const Program::Uniform* u = program.uniform(inputs.volume_name)) {
        const int n = inputs.volume->size;
        if (inputs.volume->rgba.size() < static_cast<std::size_t>(n) * n * n * 4) {
          return "the 3-D table holds fewer values than its size needs";
        }
        glActiveTexture(GL_TEXTURE8);
        if (c.volume == 0 || c.volume_size != n) {
          if (c.volume != 0) {
            glDeleteTextures(1, &c.volume);
          }
          glGenTextures(1, &c.volume);
          glBindTexture(GL_TEXTURE_3D, c.volume);
          glTexStorage3D(GL_TEXTURE_3D, 1, GL_RGBA16F, n, n, n);
          c.volume_size = n;
        }
        glBindTexture(GL_TEXTURE_3D, c.volume);
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, n, n, n, GL_RGBA, GL_FLOAT, inputs.volume->rgba.data());
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glUniform1i(u->location, 8);
      }
    }
    if (const Program::Uniform* u = program.uniform(inputs.floats_name); u != nullptr && !inputs.floats.empty()) {
      glUniform1fv(u->location, std::min<GLint>(u->size, static_cast<GLint>(inputs.floats.size())),
                   inputs.floats.data());
    }
    if (const Program::Uniform* u = program.uniform(inputs.params_name); u != nullptr && !inputs.params.empty()) {
      glUniform4fv(u->location, std::min<GLint>(u->size, static_cast<GLint>(inputs.params.size())),
                   inputs.params.front().data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      return "the render target is not usable";
    }
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glBindVertexArray(c.vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, result->pixels().data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
      return fmt::format("the GPU pass failed (GL 0x{:x})", e);
    }
    return {};
  });
  if (!error.empty()) {
    return std::unexpected(error);
  }
  return std::move(*result);
}

}  // namespace korvel::platform::gpu
