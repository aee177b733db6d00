#pragma once

// Compute work on OpenGL 4.5 through EGL without a window: contexts of the layer's surfaceless
// display, persistently mapped storage buffers that the processor and the kernels share without
// copies, compute programs made from GLSL 4.50 text, dispatches, barriers and fences.
//
// Threads: unlike the fragment passes of gpu.h (which all run on the layer's one GL thread), a
// compute context belongs to whoever holds it. It is current on at most one thread at a time: the
// holder makes it current with `ComputeContext::Current`, does its GL work on that thread, and the
// guard releases it again. Buffers, programs and dispatches below need a current context; objects
// made in one context are usable in every context that shares with it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace korvel::platform::gpu {

// What the device offers compute work, read from the first context made.
struct ComputeLimits {
  std::string renderer;                 // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  std::int64_t max_binding_bytes = 0;   // longest range one storage-buffer binding may span
  std::int64_t offset_alignment = 16;   // a bound range starts at a multiple of this
  int max_bindings = 0;                 // storage-buffer bindings one compute program may use
  [[nodiscard]] bool software() const;  // llvmpipe or softpipe: the processor draws
};

// One GL context of the layer's surfaceless display, made to share its objects with `share` (or
// with nothing). Owned by its maker; destroyed on any thread while not current anywhere.
class ComputeContext {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<ComputeContext>, std::string> create(
      const ComputeContext* share = nullptr);
  ~ComputeContext();
  ComputeContext(const ComputeContext&) = delete;
  ComputeContext& operator=(const ComputeContext&) = delete;

  // Makes the context current on the calling thread until the guard goes, then puts back what
  // was current before.
  class Current {
   public:
    Current(Current&&) = delete;
    ~Current();

   private:
    friend class ComputeContext;
    Current(void* display, void* previous_context, void* previous_draw, void* previous_read);
    void* display_;
    void* previous_context_;
    void* previous_draw_;
    void* previous_read_;
  };
  [[nodiscard]] std::expected<std::unique_ptr<Current>, std::string> make_current() const;

  // The device's limits (needs the context current).
  [[nodiscard]] ComputeLimits limits() const;

 private:
  ComputeContext(void* display, void* context) : display_(display), context_(context) {}
  void* display_;
  void* context_;
};

// A storage buffer of `bytes` bytes mapped for reading and writing for its whole life (coherent:
// processor writes made before a dispatch is issued are seen by it; results are seen after
// `finish`). Made and destroyed with a context of its share group current.
class StorageBuffer {
 public:
  [[nodiscard]] static std::expected<StorageBuffer, std::string> create(std::size_t bytes);
  StorageBuffer() = default;
  StorageBuffer(StorageBuffer&& other) noexcept;
  StorageBuffer& operator=(StorageBuffer&& other) noexcept;
  ~StorageBuffer();

  [[nodiscard]] void* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }
  [[nodiscard]] unsigned id() const noexcept { return id_; }
  [[nodiscard]] explicit operator bool() const noexcept { return id_ != 0; }
  void reset();

 private:
  unsigned id_ = 0;
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// A compute program linked from one GLSL 4.50 text (with its own "#version"). Made with a context
// current; used in any context of the same share group.
class ComputeProgram {
 public:
  // Fails with the compiler's or linker's log.
  [[nodiscard]] static std::expected<ComputeProgram, std::string> create(std::string_view source);
  ComputeProgram() = default;
  ComputeProgram(ComputeProgram&& other) noexcept;
  ComputeProgram& operator=(ComputeProgram&& other) noexcept;
  ~ComputeProgram();

  [[nodiscard]] unsigned id() const noexcept { return id_; }
  // The work-group size the program declares.
  [[nodiscard]] int group_size_x() const noexcept { return group_[0]; }
  [[nodiscard]] int group_size_y() const noexcept { return group_[1]; }

 private:
  unsigned id_ = 0;
  int group_[3] = {1, 1, 1};
};

// A small uniform buffer whose contents are replaced before each dispatch (the replacement is
// ordered with the dispatches around it).
class ParameterBlock {
 public:
  [[nodiscard]] static std::expected<ParameterBlock, std::string> create(std::size_t bytes);
  ParameterBlock() = default;
  ParameterBlock(ParameterBlock&& other) noexcept;
  ParameterBlock& operator=(ParameterBlock&& other) noexcept;
  ~ParameterBlock();
  [[nodiscard]] explicit operator bool() const noexcept { return id_ != 0; }
  // Writes `bytes` bytes and binds the block at uniform binding `binding`.
  void set(int binding, const void* data, std::size_t bytes) const;

 private:
  unsigned id_ = 0;
};

// Binds `bytes` bytes of `buffer` from `offset` (a multiple of the offset alignment) at storage
// binding `binding`.
void bind_storage(int binding, const StorageBuffer& buffer, std::size_t offset, std::size_t bytes);
// Runs `program` over groups_x × groups_y × groups_z work groups, after the storage writes of
// earlier dispatches are visible to it.
void dispatch(const ComputeProgram& program, unsigned groups_x, unsigned groups_y = 1, unsigned groups_z = 1);
// Waits until every dispatch issued so far has finished and its writes are visible to the
// processor through the mapped buffers. Fails with GL's error when the wait itself fails.
[[nodiscard]] std::expected<void, std::string> finish();
// The first GL error since the last call, as text ("" when none).
[[nodiscard]] std::string take_error();

}  // namespace korvel::platform::gpu
