#include "platform/system/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

struct ReaderDeleter {
  void operator()(archive* a) const noexcept { ::archive_read_free(a); }
};
struct WriterDeleter {
  void operator()(archive* a) const noexcept { ::archive_write_free(a); }
};

std::string archive_message(archive* a, std::string_view fallback) {
  const char* text = ::archive_error_string(a);
  return text ? std::string(text) : std::string(fallback);
}

// A relative path that stays inside the folder it is taken from, read lexically: no empty path,
// no absolute path, no ".." component.
bool stays_inside(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return false;
  for (const fs::path& part : relative) {
    if (part == "..") return false;
  }
  return true;
}

// A link at `entry` (relative to the root) pointing at `target` stays inside the root when the
// target is relative and, walked from the link's folder, never climbs above the root.
bool link_stays_inside(const fs::path& entry, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  int depth = 0;
  for (const fs::path& part : entry.parent_path()) {
    if (part == ".") continue;
    ++depth;
  }
  for (const fs::path& part : fs::path(target)) {
    if (part == "." || part.empty()) continue;
    if (part == "..") {
      if (--depth < 0) return false;
    } else {
      ++depth;
    }
  }
  return true;
}

// Whether a link at `entry` (relative to the root), walked along `target`, goes through a link of
// the unpacked tree before the target's last part. The kernel follows such a link and then climbs
// from where it points, so a target that stays inside on paper ("l/l/../.." beside "l" → ".") can
// reach outside.
bool passes_through_link(const fs::path& root, const fs::path& entry, const fs::path& target) {
  std::vector<fs::path> parts;
  for (const fs::path& part : target) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  fs::path at;
  for (const fs::path& part : entry.parent_path()) {
    if (!part.empty() && part != ".") at /= part;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "..") {
      if (at.empty()) return true;
      at = at.parent_path();
      continue;
    }
    at /= parts[i];
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(root / at, ec))) return true;
  }
  return false;
}

// The last look over the unpacked tree, once every entry is written (and folders have their final
// modes): links are checked against each other, and no file or folder keeps group or world write
// bits (also folders the archive did not list, which were made under the process's umask). Every
// refused link is removed, so that nothing left in the folder leads out of it; the first one is
// named.
std::expected<void, std::string> check_unpacked_tree(const fs::path& root) {
  std::string refused;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_symlink(status)) {
      const fs::path target = fs::read_symlink(it->path(), ec);
      if (ec) break;
      if (!link_stays_inside(relative, target.string()) || passes_through_link(root, relative, target)) {
        if (refused.empty()) refused = "archive link points outside the folder: " + relative.string();
        fs::remove(it->path(), ec);
        if (ec) break;
      }
    } else if ((status.permissions() & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none) {
      fs::permissions(it->path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, ec);
      if (ec) return std::unexpected(relative.string() + ": " + ec.message());
    }
  }
  if (ec) return std::unexpected(root.string() + ": " + ec.message());
  if (!refused.empty()) return std::unexpected(std::move(refused));
  return {};
}

std::string byte_limit(std::uint64_t limit) { return std::to_string(limit) + "-byte limit"; }

// Writes every entry of the archive under `root` (the destination's real path), stopping at the
// first entry refused or failed. The writer is closed on return, which gives folders their modes.
std::expected<void, std::string> write_entries(const fs::path& archive_path, const fs::path& root,
                                               const UnpackLimits& limits) {
  std::unique_ptr<archive, ReaderDeleter> reader(::archive_read_new());
  std::unique_ptr<archive, WriterDeleter> writer(::archive_write_disk_new());
  if (!reader || !writer) return std::unexpected(std::string("cannot create an archive reader"));
  ::archive_read_support_format_zip(reader.get());
  ::archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (::archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
    return std::unexpected(archive_message(reader.get(), "cannot open the archive"));

  std::uint64_t total = 0;  // bytes written so far, over all files
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = ::archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      return std::unexpected(archive_message(reader.get(), "cannot read the archive"));

    // The entry's own name, copied: setting the path below frees the text the entry handed out.
    const char* pathname = ::archive_entry_pathname(entry);
    if (!pathname) return std::unexpected(std::string("archive entry outside the folder: (no name)"));
    const std::string raw_name = pathname;
    const fs::path name = fs::path(raw_name).lexically_normal();
    if (!stays_inside(fs::path(raw_name)) || !stays_inside(name) || name == ".")
      return std::unexpected("archive entry outside the folder: " + raw_name);
    if (::archive_entry_hardlink(entry)) return std::unexpected("archive entry is a hard link: " + raw_name);
    const mode_t type = ::archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = ::archive_entry_symlink(entry);
      if (!target || !link_stays_inside(name, target))
        return std::unexpected("archive link points outside the folder: " + raw_name);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return std::unexpected("archive entry is not a file, folder or link: " + raw_name);
    }

    if (type == AE_IFREG && ::archive_entry_size_is_set(entry)) {
      const la_int64_t declared = ::archive_entry_size(entry);
      if (declared < 0 || static_cast<std::uint64_t>(declared) > limits.max_file_bytes)
        return std::unexpected("archive entry is larger than the " + byte_limit(limits.max_file_bytes) + ": " +
                               raw_name);
      if (static_cast<std::uint64_t>(declared) > limits.max_total_bytes - std::min(total, limits.max_total_bytes))
        return std::unexpected("archive unpacks to more than the " + byte_limit(limits.max_total_bytes) +
                               " at: " + raw_name);
    }

    ::archive_entry_set_pathname(entry, (root / name).c_str());
    ::archive_entry_set_perm(entry, ::archive_entry_perm(entry) & 0755);
    if (::archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return std::unexpected(archive_message(writer.get(), "cannot write ") + ": " + raw_name);
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      std::uint64_t file_end = 0;  // the file's size so far: the end of its furthest block
      for (;;) {
        const int read = ::archive_read_data_block(reader.get(), &block, &size, &offset);
        if (read == ARCHIVE_EOF) break;
        if (read != ARCHIVE_OK || offset < 0)
          return std::unexpected(archive_message(reader.get(), "cannot read the archive"));
        // Checked before the block is written: nothing past a limit reaches the disk.
        const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
        if (end > limits.max_file_bytes)
          return std::unexpected("archive entry is larger than the " + byte_limit(limits.max_file_bytes) + ": " +
                                 raw_name);
        if (end > file_end && end - file_end > limits.max_total_bytes - std::min(total, limits.max_total_bytes))
          return std::unexpected("archive unpacks to more than the " + byte_limit(limits.max_total_bytes) +
                                 " at: " + raw_name);
        if (::archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          return std::unexpected(archive_message(writer.get(), "cannot write") + ": " + raw_name);
        if (end > file_end) {
          total += end - file_end;
          file_end = end;
        }
      }
    }
    if (::archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return std::unexpected(archive_message(writer.get(), "cannot finish") + ": " + raw_name);
  }
  if (::archive_write_close(writer.get()) != ARCHIVE_OK)
    return std::unexpected(archive_message(writer.get(), "cannot finish the unpacked files"));
  return {};
}

}  // namespace

std::expected<void, std::string> unpack_zip(const fs::path& archive_path, const fs::path& destination,
                                            const UnpackLimits& limits) {
  // Entry names are checked as they come and joined to the folder's real path, so that the check
  // against writing through links sees no link in the folder's own path.
  std::error_code ec;
  const fs::path root = fs::canonical(destination, ec);
  if (ec) return std::unexpected(destination.string() + ": " + ec.message());
  auto written = write_entries(archive_path, root, limits);
  // Also after a failure: what was unpacked loses its escaping links and its write bits.
  auto checked = check_unpacked_tree(root);
  if (!written) return written;
  return checked;
}

}  // namespace korvel::platform
