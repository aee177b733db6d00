// The process-wide headless GL context, its thread, program compilation and full-screen passes.
#include "platform/gpu/gpu.h"

#define GL_GLEXT_PROTOTYPES 1
#include "platform/gpu/gl_logs.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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

using Clock = std::chrono::steady_clock;

// One piece of GL work. The part of it that may run without bound (compiling, drawing) is done
// between `arm` and `disarm`: while armed the caller waits at most until the deadline, and when it
// gives up (`abandoned`) the work must not touch anything of the caller's any more.
struct Job {
  std::function<void(Job&)> work;
  bool done = false;
  bool abandoned = false;
  std::optional<Clock::time_point> deadline;

  void arm(Clock::duration limit);
  [[nodiscard]] bool disarm();
};

// A GL thread with its own context and its queue. When work on it overruns its deadline, the lane
// is given up: its thread is left to finish (or not) alone and a new lane takes over the queue.
struct Lane {
  std::uint64_t generation = 0;
  std::deque<std::shared_ptr<Job>> queue;
  bool abandoned = false;
};

struct GlThreads {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<Lane> lane;  // where new work goes
  std::uint64_t generations = 0;
};

GlThreads& gl_threads() {
  // Never destroyed: a thread may still be parked, or stuck in a pass, when the process exits.
  static auto* threads = new GlThreads();
  return *threads;
}

void Job::arm(Clock::duration limit) {
  GlThreads& gl = gl_threads();
  {
    std::lock_guard lock(gl.mutex);
    deadline = Clock::now() + limit;
  }
  gl.changed.notify_all();
}

bool Job::disarm() {
  std::lock_guard lock(gl_threads().mutex);
  deadline.reset();
  return !abandoned;
}

// The generation of the lane the calling GL thread serves (0 off the GL threads).
thread_local std::uint64_t tl_generation = 0;

void release_context();

void serve(std::shared_ptr<Lane> lane) {
  GlThreads& gl = gl_threads();
  tl_generation = lane->generation;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(gl.mutex);
      gl.changed.wait(lock, [&] { return !lane->queue.empty() || lane->abandoned; });
      if (lane->abandoned) break;
      job = std::move(lane->queue.front());
      lane->queue.pop_front();
    }
    job->work(*job);
    bool given_up = false;
    {
      std::lock_guard lock(gl.mutex);
      job->done = true;
      given_up = lane->abandoned;
    }
    gl.changed.notify_all();
    if (given_up) break;
  }
  release_context();
}

// Starts a new lane; the caller holds the mutex.
void start_lane(GlThreads& gl, std::deque<std::shared_ptr<Job>> queue) {
  auto lane = std::make_shared<Lane>();
  lane->generation = ++gl.generations;
  lane->queue = std::move(queue);
  gl.lane = lane;
  std::thread(serve, std::move(lane)).detach();
}

// Queues work without waiting (releasing GL objects of the current context).
void post(std::function<void()> work) {
  GlThreads& gl = gl_threads();
  {
    std::lock_guard lock(gl.mutex);
    if (!gl.lane) start_lane(gl, {});
    auto job = std::make_shared<Job>();
    job->work = [work = std::move(work)](Job&) { work(); };
    gl.lane->queue.push_back(std::move(job));
  }
  gl.changed.notify_all();
}

// Runs `work` on the GL thread and waits for it. When the work overruns the deadline it armed,
// the GL thread is given up and `stuck` answers instead; later work runs on a new thread with a
// new context.
template <class R>
R run_on_gl(std::function<R(Job&)> work, const std::function<R()>& stuck) {
  GlThreads& gl = gl_threads();
  auto result = std::make_shared<std::optional<R>>();
  auto job = std::make_shared<Job>();
  job->work = [work = std::move(work), result](Job& self) { result->emplace(work(self)); };
  std::unique_lock lock(gl.mutex);
  if (!gl.lane) start_lane(gl, {});
  gl.lane->queue.push_back(job);
  gl.changed.notify_all();
  for (;;) {
    if (job->done) return std::move(**result);
    if (job->deadline && Clock::now() >= *job->deadline) {
      // The work runs on the current lane (work queued on a lane given up moved with its queue).
      job->abandoned = true;
      gl.lane->abandoned = true;
      start_lane(gl, std::move(gl.lane->queue));
      lock.unlock();
      gl.changed.notify_all();
      return stuck();
    }
    if (job->deadline) {
      gl.changed.wait_until(lock, *job->deadline);
    } else {
      gl.changed.wait(lock);
    }
  }
}

// How long a compile may take before its GL thread is given up.
constexpr auto kCompileLimit = std::chrono::seconds(60);

// Context state of one GL thread; touched only on that thread.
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
  thread_local Context context;
  return context;
}

// Releases the calling GL thread's context (its GL objects go with it).
void release_context() {
  Context& c = context_state();
  if (c.context != EGL_NO_CONTEXT) {
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c.display, c.context);
    c.context = EGL_NO_CONTEXT;
  }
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

}  // namespace

// A linked program: its fragment text and, per GL context that linked it, the GL program and its
// uniforms. A context made after the GL thread was given up links the text again on first use.
class Program {
 public:
  struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
  };
  struct Linked {
    std::uint64_t generation = 0;
    GLuint id = 0;
    std::map<std::string, Uniform, std::less<>> uniforms;
  };

  Program(std::string fragment, Linked linked) : fragment_(std::move(fragment)), linked_(std::move(linked)) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    const Linked linked = linked_;
    post([linked] {
      if (linked.generation == tl_generation) glDeleteProgram(linked.id);
    });
  }

  [[nodiscard]] const std::string& fragment() const noexcept { return fragment_; }

  // The program as linked in the calling GL thread's context, linking it there first when needed;
  // nothing when it no longer links. GL thread only.
  [[nodiscard]] const Linked* linked() const;

  // Once a pass of this program ran past its time limit, later passes fail at once with the
  // same message. Any thread.
  void mark_timed_out(const std::string& message) const {
    std::lock_guard lock(timed_out_mutex_);
    if (!timed_out_) timed_out_ = message;
  }
  [[nodiscard]] std::optional<std::string> timed_out() const {
    std::lock_guard lock(timed_out_mutex_);
    return timed_out_;
  }

 private:
  mutable std::mutex timed_out_mutex_;
  mutable std::optional<std::string> timed_out_;
  std::string fragment_;
  mutable std::mutex mutex_;
  mutable Linked linked_;
};

std::expected<void, std::string> available() {
  std::string error =
      run_on_gl<std::string>([](Job&) { return ensure_context(); }, [] { return std::string("OpenGL 沒有回應"); });
  if (!error.empty()) {
    return std::unexpected(error);
  }
  return {};
}

namespace {

// One compiler message line "<string>:<line>(<column>): error: <text>", read by hand.
struct CompilerLine {
  int line = 0;
  int column = 0;
  std::string_view kind;
  std::string_view text;
};

std::optional<CompilerLine> read_compiler_line(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  auto number = [&]() -> std::optional<int> {
    const std::size_t from = i;
    while (i < s.size() && digit(s[i])) ++i;
    int value = 0;
    const auto [end, error] = std::from_chars(s.data() + from, s.data() + i, value);
    if (i == from || error != std::errc() || end != s.data() + i) return std::nullopt;
    return value;
  };
  auto take = [&](char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  };
  CompilerLine out;
  if (!number() || !take(':')) return std::nullopt;
  const auto line = number();
  if (!line || !take('(')) return std::nullopt;
  const auto column = number();
  if (!column || !take(')') || !take(':')) return std::nullopt;
  while (i < s.size() && blank(s[i])) ++i;
  for (std::string_view kind : {std::string_view("error"), std::string_view("warning")}) {
    if (s.substr(i).starts_with(kind)) {
      out.kind = kind;
      i += kind.size();
      break;
    }
  }
  if (out.kind.empty() || !take(':')) return std::nullopt;
  while (i < s.size() && blank(s[i])) ++i;
  out.line = *line;
  out.column = *column;
  out.text = s.substr(i);
  return out;
}

// Rewrites the compiler's message lines into the user's file terms.
struct MappedLog {
  std::vector<SourceProblem> problems;
  std::vector<std::string> lines;
};

MappedLog map_compiler_log(const std::string& log, const TranslatedSource& source, const std::string& file_name) {
  MappedLog out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const auto m = read_compiler_line(line);
    if (!m) {
      if (!line.empty()) {
        out.lines.push_back(line);
      }
      continue;
    }
    if (m->kind != "error") {
      continue;
    }
    const int at_line = m->line;
    const int at_column = m->column + 1;  // the compiler counts columns from 0
    const std::string text(m->text);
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

// Compiles and links a fragment text in the calling GL thread's context. The compiler's log is the
// failure; `job`, when given, bounds the time the compiler may take.
std::expected<Program::Linked, std::string> link_fragment(const std::string& fragment, Job* job, bool* gave_up) {
  GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  const char* text = fragment.c_str();
  const GLint length = static_cast<GLint>(fragment.size());
  glShaderSource(shader, 1, &text, &length);
  if (job != nullptr) job->arm(kCompileLimit);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  GLuint id = 0;
  if (ok) {
    id = glCreateProgram();
    glAttachShader(id, context_state().vertex_shader);
    glAttachShader(id, shader);
    glLinkProgram(id);
    glDetachShader(id, shader);
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
  }
  if (job != nullptr && !job->disarm()) {
    *gave_up = true;
    return std::unexpected(std::string());
  }
  if (id == 0) {
    std::string log = shader_log(shader);
    glDeleteShader(shader);
    return std::unexpected(log.empty() ? std::string("the shader does not compile") : log);
  }
  glDeleteShader(shader);
  if (!ok) {
    std::string log = program_log(id);
    glDeleteProgram(id);
    return std::unexpected(log.empty() ? std::string("the shader does not link") : log);
  }
  Program::Linked linked;
  linked.generation = tl_generation;
  linked.id = id;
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
    linked.uniforms.emplace(key, Program::Uniform{glGetUniformLocation(id, name), size, type});
  }
  return linked;
}

}  // namespace

const Program::Linked* Program::linked() const {
  std::lock_guard lock(mutex_);
  if (linked_.generation != tl_generation) {
    auto again = link_fragment(fragment_, nullptr, nullptr);
    if (!again) return nullptr;
    linked_ = std::move(*again);
  }
  return &linked_;
}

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
  // The job owns everything it reads while the compiler runs, so a compile given up later touches
  // nothing of the caller's.
  auto fragment = std::make_shared<const std::string>(
      fmt::format("#version 450 core\n#define KVTX_LOOP_BUDGET {}\n#line 3\n{}\n{}\n#line {}\n{}\n#line {}\n{}\n",
                  kLoopBudgetPerPixel, kSubsetDefinitions, texts.prelude, kSourceBase + 1, translated->text,
                  kKernelBase + 1, texts.kernel));
  // A failure is the compiler's log, or (`own`) a message of this layer.
  struct Failure {
    bool own = false;
    std::string text;
  };
  using Answer = std::expected<Program::Linked, Failure>;
  const Answer linked = run_on_gl<Answer>(
      [fragment](Job& job) -> Answer {
        if (const std::string& error = ensure_context(); !error.empty()) {
          return std::unexpected(Failure{true, error});
        }
        bool gave_up = false;
        auto out = link_fragment(*fragment, &job, &gave_up);
        if (!out) return std::unexpected(Failure{gave_up, out.error()});
        return std::move(*out);
      },
      [] {
        return Answer(std::unexpected(Failure{true, fmt::format("編譯超過 {} 秒，已停下", kCompileLimit.count())}));
      });
  if (!linked) {
    if (linked.error().own) {
      return std::unexpected(CompileFailure{{}, linked.error().text});
    }
    auto mapped = map_compiler_log(linked.error().text, *translated, texts.file_name);
    CompileFailure failure{std::move(mapped.problems), join_lines(mapped.lines)};
    if (failure.log.empty()) {
      failure.log = linked.error().text;
    }
    return std::unexpected(std::move(failure));
  }
  return std::make_shared<const Program>(*fragment, *linked);
}

namespace {

// Makes sure `texture` is a texture of the given size.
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

// The pixels one band of a pass covers: the pass is drawn band by band, and the time limit is
// checked between bands.
constexpr std::int64_t kBandPixels = 256 * 1024;

}  // namespace

std::chrono::milliseconds pass_time_limit(int width, int height) {
  if (const char* text = std::getenv("KORVEL_GPU_PASS_SECONDS"); text != nullptr && *text != '\0') {
    double seconds = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), seconds);
    if (error == std::errc() && end == view.data() + view.size() && seconds > 0 && seconds < 86400) {
      return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    }
  }
  const double frames = static_cast<double>(width) * height / (1920.0 * 1080.0);
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(1000 * (kPassSecondsBase + kPassSecondsPerFrame * frames)));
}

std::expected<Image, std::string> run_pass(const Program& program, const PassInputs& inputs, int width, int height) {
  if (width < 1 || height < 1 || width > kMaxTargetEdge || height > kMaxTargetEdge) {
    return std::unexpected(fmt::format("pass size {}×{} is outside 1..{}", width, height, kMaxTargetEdge));
  }
  if (inputs.textures.size() > 8) {
    return std::unexpected("a pass reads at most 8 textures");
  }
  if (auto message = program.timed_out()) {
    return std::unexpected(std::move(*message));
  }
  auto result = Image::create_unset(width, height);
  if (!result) {
    return std::unexpected(result.error());
  }
  const auto limit = pass_time_limit(width, height);
  const std::string too_long = fmt::format("{}{:.3g} 秒，已停下", kPassTimedOut, limit.count() / 1000.0);
  // Before the draw the work reads the caller's inputs; the draw itself is armed, and a draw that
  // runs past the limit plus a grace period gives the GL thread up. After the draw, only a work
  // that was not given up goes on to write the caller's result.
  std::string error = run_on_gl<std::string>(
      [&, width, height, limit](Job& job) -> std::string {
        if (const std::string& e = ensure_context(); !e.empty()) {
          return e;
        }
        Context& c = context_state();
        const Program::Linked* linked = program.linked();
        if (linked == nullptr) {
          return "the program does not link in a new OpenGL context";
        }
        auto uniform = [&](const std::string& name) -> const Program::Uniform* {
          auto it = linked->uniforms.find(name);
          return it == linked->uniforms.end() ? nullptr : &it->second;
        };
        while (glGetError() != GL_NO_ERROR) {
        }
        // Textures are made on a unit no input uses, so that making one never unbinds an input.
        glActiveTexture(GL_TEXTURE15);
        if (!ensure_texture_2d(c.target, c.target_width, c.target_height, width, height)) {
          return fmt::format("cannot make a {}×{} target texture", width, height);
        }
        glUseProgram(linked->id);
        if (c.inputs.size() < inputs.textures.size()) {
          c.inputs.resize(inputs.textures.size());
        }
        for (std::size_t i = 0; i < inputs.textures.size(); ++i) {
          const TextureInput& input = inputs.textures[i];
          const Program::Uniform* u = uniform(input.name);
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
          if (const Program::Uniform* u = uniform(inputs.volume_name)) {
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
        if (const Program::Uniform* u = uniform(inputs.floats_name); u != nullptr && !inputs.floats.empty()) {
          glUniform1fv(u->location, std::min<GLint>(u->size, static_cast<GLint>(inputs.floats.size())),
                       inputs.floats.data());
        }
        if (const Program::Uniform* u = uniform(inputs.params_name); u != nullptr && !inputs.params.empty()) {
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
        // Drawn band by band so that a pass over its time stops at the next band; a single band
        // that never ends is the watchdog's.
        const int band_rows = static_cast<int>(std::clamp<std::int64_t>(kBandPixels / width, 1, height));
        const auto started = Clock::now();
        job.arm(limit + std::clamp<Clock::duration>(limit, std::chrono::milliseconds(200), kPassGrace));
        glEnable(GL_SCISSOR_TEST);
        bool over_time = false;
        for (int row = 0; row < height && !over_time; row += band_rows) {
          glScissor(0, row, width, std::min(band_rows, height - row));
          glDrawArrays(GL_TRIANGLES, 0, 3);
          glFinish();
          over_time = row + band_rows < height && Clock::now() - started > limit;
        }
        glDisable(GL_SCISSOR_TEST);
        if (!job.disarm()) {
          return {};  // given up: the caller has answered already and its data may be gone
        }
        if (over_time) {
          return too_long;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, result->pixels().data());
        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
          return fmt::format("the GPU pass failed (GL 0x{:x})", e);
        }
        return {};
      },
      [&] { return too_long; });
  if (error == too_long) {
    program.mark_timed_out(too_long);
  }
  if (!error.empty()) {
    return std::unexpected(error);
  }
  return std::move(*result);
}

}  // namespace korvel::platform::gpu
