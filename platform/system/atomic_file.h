#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {

// Crash-safe file writing: the bytes go to a uniquely named hidden sibling of the target, are
// flushed to disk, moved over the target in one rename, and the folder is flushed. A failure at
// any step leaves an existing target untouched and removes the partial sibling.
// Any thread may call these; two writers of one target race only on which rename lands last.

[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::span<const std::byte> bytes);
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::string_view text);

// The step of a crash-safe write that failed, for callers that word their own messages.
enum class AtomicStep {
  create,        // creating the temporary sibling
  write,         // writing its bytes (or finding none written)
  flush,         // flushing it to disk
  replace,       // renaming it over the target: the target is untouched
  flush_folder,  // flushing the folder: the target already holds the new bytes
};

// A failed step, the file or folder it worked on, and the system's error text ("No space left on
// device").
struct AtomicFailure {
  AtomicStep step;
  std::filesystem::path path;
  std::string reason;

  // "failed to create <path>: <reason>", "failed to move <path> into place: <reason>" …
  [[nodiscard]] std::string message() const;
};

// For writers that produce the file themselves (an encoder, a PNG writer): `AtomicFile` names the
// temporary sibling; `commit()` flushes it and moves it into place; a destructor without a
// successful commit removes the sibling. Writers that hold the bytes call `write` and then
// `finish`, and may do other work in between (the target is still untouched then).
// Move-only; owned by one thread at a time.
class AtomicFile {
 public:
  // Creates missing parent folders of `target` when `create_parents` is set.
  [[nodiscard]] static std::expected<AtomicFile, std::string> begin(const std::filesystem::path& target,
                                                                    bool create_parents = false);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Where to write. The file does not exist yet when `begin` returns.
  [[nodiscard]] const std::filesystem::path& temporary_path() const noexcept { return temporary_; }
  [[nodiscard]] const std::filesystem::path& target() const noexcept { return target_; }

  // Creates the temporary file (read and write for everybody, less the process's mask; it must not
  // exist yet), writes every byte and flushes it to disk.
  [[nodiscard]] std::expected<void, AtomicFailure> write(std::span<const std::byte> bytes);
  [[nodiscard]] std::expected<void, AtomicFailure> write(std::string_view text);

  // Flushes the temporary file (unless `write` did), renames it over the target and flushes the
  // folder. On failure before the rename the temporary file is removed.
  [[nodiscard]] std::expected<void, AtomicFailure> finish();

  // `finish`, its failure as a message.
  [[nodiscard]] std::expected<void, std::string> commit();

 private:
  AtomicFile(std::filesystem::path target, std::filesystem::path temporary);
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool pending_ = false;
  bool flushed_ = false;
};

// A unique stamp: nanoseconds since the epoch times 10^9 plus a process-wide counter (taken at
// every stamp), in decimal; 0 nanoseconds before the epoch. Stamps of one process grow. Any thread.
[[nodiscard]] std::string unique_stamp();

// A free hidden sibling name for `target`: ".<name>.writing-<pid>-<stamp>-<n>", with a fresh stamp
// for each n = 0 … 999 until nothing exists at the name; a message when all are taken.
[[nodiscard]] std::expected<std::filesystem::path, std::string> unique_sibling_path(
    const std::filesystem::path& target);

}  // namespace korvel::platform
