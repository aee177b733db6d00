#include "platform/system/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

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

}  // namespace

std::expected<void, std::string> unpack_zip(const fs::path& archive_path, const fs::path& destination) {
  std::unique_ptr<archive, ReaderDeleter> reader(::archive_read_new());
  std::unique_ptr<archive, WriterDeleter> writer(::archive_write_disk_new());
  if (!reader || !writer) return std::unexpected(std::string("cannot create an archive reader"));
  ::archive_read_support_format_zip(reader.get());
  ::archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  // Entry names are checked above and joined to the folder's real path, so that the check against
  // writing through links sees no link in the folder's own path.
  std::error_code ec;
  const fs::path root = fs::canonical(destination, ec);
  if (ec) return std::unexpected(destination.string() + ": " + ec.message());
  if (::archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
    return std::unexpected(archive_message(reader.get(), "cannot open the archive"));

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = ::archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      return std::unexpected(archive_message(reader.get(), "cannot read the archive"));

    const char* raw_name = ::archive_entry_pathname(entry);
    const fs::path name = raw_name ? fs::path(raw_name).lexically_normal() : fs::path();
    if (!raw_name || !stays_inside(fs::path(raw_name)) || !stays_inside(name) || name == ".")
      return std::unexpected("archive entry outside the folder: " + std::string(raw_name ? raw_name : "(no name)"));
    if (::archive_entry_hardlink(entry))
      return std::unexpected("archive entry is a hard link: " + std::string(raw_name));
    const mode_t type = ::archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = ::archive_entry_symlink(entry);
      if (!target || !link_stays_inside(name, target))
        return std::unexpected("archive link points outside the folder: " + std::string(raw_name));
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return std::unexpected("archive entry is not a file, folder or link: " + std::string(raw_name));
    }

    ::archive_entry_set_pathname(entry, (root / name).c_str());
    ::archive_entry_set_perm(entry, ::archive_entry_perm(entry) & 0777);
    if (::archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return std::unexpected(archive_message(writer.get(), "cannot write ") + ": " + raw_name);
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      for (;;) {
        const int read = ::archive_read_data_block(reader.get(), &block, &size, &offset);
        if (read == ARCHIVE_EOF) break;
        if (read != ARCHIVE_OK) return std::unexpected(archive_message(reader.get(), "cannot read the archive"));
        if (::archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          return std::unexpected(archive_message(writer.get(), "cannot write") + ": " + raw_name);
      }
    }
    if (::archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return std::unexpected(archive_message(writer.get(), "cannot finish") + ": " + raw_name);
  }
  if (::archive_write_close(writer.get()) != ARCHIVE_OK)
    return std::unexpected(archive_message(writer.get(), "cannot finish the unpacked files"));
  return {};
}

}  // namespace korvel::platform
