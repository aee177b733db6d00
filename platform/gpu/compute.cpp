// Compute contexts of the surfaceless display, mapped storage buffers, compute programs, dispatches
// and fences.
#include "platform/gpu/compute.h"

// Must come before the first include of glcorearb.h, which gl_logs.h already pulls in; otherwise
// the GL functions used below are not declared.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/gpu/gl_logs.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <cstring>
#include <utility>

namespace korvel::platform::gpu {
namespace {

// `eglGetError` reports on the thread's latest EGL call and clears the error, so this has to run
// before any other EGL call follows the failed one.
std::string egl_failure(std::string_view what) { return fmt::format("{}（EGL 0x{:x}）", what, eglGetError()); }

// An empty `error` means that `display` and `config` can be used.
struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  std::string error;
};

// The layer's surfaceless display, initialised once for the process (the fragment passes' GL
// thread opens the same display).
const Display& display() {
  // A static local is initialised once even when several threads arrive together. A failure is
  // kept as well: later calls get the same error and do not try again.
  static const Display made = [] {
    Display d;
    d.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d.display == EGL_NO_DISPLAY) {
      d.error = egl_failure("no surfaceless EGL display");
      return d;
    }
    if (!eglInitialize(d.display, nullptr, nullptr)) {
      d.error = egl_failure("eglInitialize failed");
      return d;
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    // EGL reports success even when no config matches, so the count is checked too.
    if (!eglChooseConfig(d.display, attributes, &d.config, 1, &count) || count < 1) {
      d.error = egl_failure("no EGL config for OpenGL");
    }
    return d;
  }();
  return made;
}

}  // namespace

bool ComputeLimits::software() const {
  // These are Mesa's software renderers. An empty name, as `limits` leaves it when GL gives none,
  // counts as hardware.
  return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

std::expected<std::unique_ptr<ComputeContext>, std::string> ComputeContext::create(const ComputeContext* share) {
  const Display& d = display();
  if (!d.error.empty()) return std::unexpected(d.error);
  // eglBindAPI is per thread: the context is made for OpenGL whatever the thread bound before.
  const EGLenum api = eglQueryAPI();
  if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected(egl_failure("OpenGL API not available"));
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(
      d.display, d.config, share != nullptr ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT, attributes);
  // The text is made before the old API is bound again, since that call would replace the error
  // code.
  const std::string failure = context == EGL_NO_CONTEXT ? egl_failure("no OpenGL 4.5 core context") : std::string();
  eglBindAPI(api);
  if (context == EGL_NO_CONTEXT) return std::unexpected(failure);
  // The constructor is private, so `std::make_unique` could not reach it.
  return std::unique_ptr<ComputeContext>(new ComputeContext(d.display, context));
}

ComputeContext::~ComputeContext() {
  if (context_ != EGL_NO_CONTEXT)
    eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
}

ComputeContext::Current::Current(void* display, void* previous_context, void* previous_draw, void* previous_read)
    : display_(display),
      previous_context_(previous_context),
      previous_draw_(previous_draw),
      previous_read_(previous_read) {}

// Flushes first, so that work issued under the guard is submitted while its context is still
// current. Being current is a per-thread state: a guard has to go on the thread that made it, and
// nested guards in reverse order.
ComputeContext::Current::~Current() {
  glFlush();
  if (previous_context_ != EGL_NO_CONTEXT) {
    eglMakeCurrent(eglGetCurrentDisplay(), static_cast<EGLSurface>(previous_draw_),
                   static_cast<EGLSurface>(previous_read_), static_cast<EGLContext>(previous_context_));
  } else {
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

std::expected<std::unique_ptr<ComputeContext::Current>, std::string> ComputeContext::make_current() const {
  // Read before the switch, as afterwards these calls would describe the new context. No surface
  // is needed, because compute work writes to buffers.
  EGLContext previous = eglGetCurrentContext();
  EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
  EGLSurface read = eglGetCurrentSurface(EGL_READ);
  if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                      static_cast<EGLContext>(context_))) {
    return std::unexpected(egl_failure("eglMakeCurrent failed"));
  }
  return std::unique_ptr<Current>(new Current(display_, previous, draw, read));
}

ComputeLimits ComputeContext::limits() const {
  ComputeLimits limits;
  if (const auto* name = glGetString(GL_RENDERER)) limits.renderer = reinterpret_cast<const char*>(name);
  // Asked for in 64 bits, since the limit can be larger than an int holds.
  GLint64 size = 0;
  glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &size);
  limits.max_binding_bytes = size;
  GLint value = 0;
  glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &value);
  // 16 stands in when GL reports nothing usable, so callers can divide by the alignment.
  limits.offset_alignment = value > 0 ? value : 16;
  glGetIntegerv(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, &value);
  limits.max_bindings = value;
  return limits;
}

std::expected<StorageBuffer, std::string> StorageBuffer::create(std::size_t bytes) {
  // Clears errors left by earlier calls, so that the check below speaks only of this allocation.
  // Call `take_error` beforehand if those errors matter.
  while (glGetError() != GL_NO_ERROR) {
  }
  StorageBuffer buffer;
  glCreateBuffers(1, &buffer.id_);
  if (buffer.id_ == 0) return std::unexpected(std::string("glCreateBuffers failed"));
  // The mapping may ask only for access the storage was made with, so both calls use the same
  // flags. Persistent lets the GPU use the buffer while it stays mapped; coherent spares explicit
  // flushes.
  constexpr GLbitfield flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
  glNamedBufferStorage(buffer.id_, static_cast<GLsizeiptr>(bytes), nullptr, flags);
  // A size of 0 ends here, as GL refuses it with 0x501. On this and the next failure the
  // destructor of `buffer` deletes the GL name.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    return std::unexpected(fmt::format("glBufferStorage of {} bytes failed (GL 0x{:x})", bytes, error));
  }
  buffer.bytes_ = bytes;
  buffer.data_ = glMapNamedBufferRange(buffer.id_, 0, static_cast<GLsizeiptr>(bytes), flags);
  if (buffer.data_ == nullptr) return std::unexpected(fmt::format("mapping {} bytes failed", bytes));
  return buffer;
}

// The mapping moves along with the name, so pointers taken from `data()` before the move stay
// valid.
StorageBuffer::StorageBuffer(StorageBuffer&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)) {}

StorageBuffer& StorageBuffer::operator=(StorageBuffer&& other) noexcept {
  if (this != &other) {
    // Frees the buffer held so far, which needs a current context. Without the self check it would
    // destroy the very buffer to be taken over.
    reset();
    id_ = std::exchange(other.id_, 0);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

StorageBuffer::~StorageBuffer() { reset(); }

// Pointers from `data()` are dead after this. Zeroing the fields makes a second call, or the
// destructor after it, do nothing.
void StorageBuffer::reset() {
  if (id_ != 0) {
    if (data_ != nullptr) glUnmapNamedBuffer(id_);
    glDeleteBuffers(1, &id_);
  }
  id_ = 0;
  data_ = nullptr;
  bytes_ = 0;
}

std::expected<ComputeProgram, std::string> ComputeProgram::create(std::string_view source) {
  const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
  const char* text = source.data();
  // A string view need not end in a zero, so GL is given the length.
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The log belongs to the shader and must be read before the shader is deleted.
    std::string log = shader_log(shader);
    glDeleteShader(shader);
    return std::unexpected(log);
  }
  ComputeProgram program;
  program.id_ = glCreateProgram();
  glAttachShader(program.id_, shader);
  glLinkProgram(program.id_);
  // The shader is still attached, so GL only marks it and deletes it together with the program.
  glDeleteShader(shader);
  glGetProgramiv(program.id_, GL_LINK_STATUS, &ok);
  // The log is copied out before `program` goes out of scope and deletes the GL program.
  if (!ok) return std::unexpected(program_log(program.id_));
  // Fills all three sizes; GL answers this only for a program that has linked.
  glGetProgramiv(program.id_, GL_COMPUTE_WORK_GROUP_SIZE, program.group_);
  return program;
}

ComputeProgram::ComputeProgram(ComputeProgram&& other) noexcept : id_(std::exchange(other.id_, 0)) {
  // The sizes are copied, not cleared: a moved-from program has id 0 but still reports its old
  // group size.
  std::memcpy(group_, other.group_, sizeof group_);
}

ComputeProgram& ComputeProgram::operator=(ComputeProgram&& other) noexcept {
  if (this != &other) {
    if (id_ != 0) glDeleteProgram(id_);
    id_ = std::exchange(other.id_, 0);
    std::memcpy(group_, other.group_, sizeof group_);
  }
  return *this;
}

ComputeProgram::~ComputeProgram() {
  if (id_ != 0) glDeleteProgram(id_);
}

std::expected<ParameterBlock, std::string> ParameterBlock::create(std::size_t bytes) {
  ParameterBlock block;
  glCreateBuffers(1, &block.id_);
  if (block.id_ == 0) return std::unexpected(std::string("glCreateBuffers failed"));
  // Fixes the block's size; `set` replaces contents but never grows the buffer.
  glNamedBufferData(block.id_, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
  return block;
}

ParameterBlock::ParameterBlock(ParameterBlock&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

ParameterBlock& ParameterBlock::operator=(ParameterBlock&& other) noexcept {
  if (this != &other) {
    if (id_ != 0) glDeleteBuffers(1, &id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

ParameterBlock::~ParameterBlock() {
  if (id_ != 0) glDeleteBuffers(1, &id_);
}

void ParameterBlock::set(int binding, const void* data, std::size_t bytes) const {
  // More bytes than the block was created with raise a GL error and leave the old contents in
  // place; `take_error` shows it.
  glNamedBufferSubData(id_, 0, static_cast<GLsizeiptr>(bytes), data);
  // The binding belongs to the current context, so `set` has to run in the context that
  // dispatches.
  glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), id_);
}

void bind_storage(int binding, const StorageBuffer& buffer, std::size_t offset, std::size_t bytes) {
  // With an alignment of 256, offsets 0, 256 and 512 are accepted. GL refuses 100, and the binding
  // then keeps its earlier range.
  glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), buffer.id(), static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(bytes));
}

void dispatch(const ComputeProgram& program, unsigned groups_x, unsigned groups_y, unsigned groups_z) {
  // Placed before the dispatch, so a kernel can read what the previous one wrote without the
  // caller adding a barrier.
  glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
  glUseProgram(program.id());
  // Counts are groups, not items: 1000 items at a group size of 64 need 16 groups, which run 1024
  // invocations, so the kernel must skip the last 24. A count of 0 runs nothing.
  glDispatchCompute(groups_x, groups_y, groups_z);
}

std::expected<void, std::string> finish() {
  // Issued ahead of the fence, so the fence also covers making the writes visible.
  glMemoryBarrier(GL_CLIENT_MAPPED_BUFFER_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
  GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (fence == nullptr) return std::unexpected(fmt::format("glFenceSync failed (GL 0x{:x})", glGetError()));
  // The flush bit sends the fence to the GPU; unsent, it might never be signalled. Each wait lasts
  // up to 1 s and is repeated without an overall limit: work of 2.5 s times out twice and ends in
  // the third wait.
  GLenum status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
  while (status == GL_TIMEOUT_EXPIRED) status = glClientWaitSync(fence, 0, 1'000'000'000);
  glDeleteSync(fence);
  // Only a failed wait is reported here; errors raised by the dispatches themselves remain for
  // `take_error`.
  if (status == GL_WAIT_FAILED)
    return std::unexpected(fmt::format("glClientWaitSync failed (GL 0x{:x})", glGetError()));
  return {};
}

std::string take_error() {
  const GLenum error = glGetError();
  std::string text;
  if (error != GL_NO_ERROR) text = fmt::format("GL 0x{:x}", error);
  // GL can hold several errors at once. The rest are dropped, so the next call reports only newer
  // ones.
  while (glGetError() != GL_NO_ERROR) {
  }
  return text;
}

}  // namespace korvel::platform::gpu
