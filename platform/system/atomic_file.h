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

// For writers that produce the file themselves (an encoder, a PNG writer): `AtomicFile` names the
// temporary sibling; `commit()` flushes it and moves it into place; a destructor without a
// successful commit removes the sibling. Move-only; owned by one thread at a time.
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

  // Flushes the temporary file, renames it over the target and flushes the folder.
  [[nodiscard]] std::expected<void, std::string> commit();

private:
  AtomicFile(std::filesystem::path target, std::filesystem::path temporary);
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool pending_ = false;
};

// A unique hidden sibling name for `target` (".<name>.<pid>.<counter>.tmp").
[[nodiscard]] std::filesystem::path unique_sibling_path(const std::filesystem::path& target);

// Flushes a file or folder to disk.
[[nodiscard]] std::expected<void, std::string> sync_path(const std::filesystem::path& path);

}  // namespace korvel::platform
