#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace korvel::platform::testing {

// One entry of a test archive: a file (with its bytes and mode), a folder or a symbolic link.
struct ZipEntry {
  enum class Kind { file, dir, link };
  std::string name;
  std::string content;  // the bytes of a file, the target of a link
  Kind kind = Kind::file;
  int mode = 0644;
};

// Writes a zip archive with exactly these entries (any names, including hostile ones).
inline bool write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  archive* writer = ::archive_write_new();
  ::archive_write_set_format_zip(writer);
  if (::archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK) {
    ::archive_write_free(writer);
    return false;
  }
  bool ok = true;
  for (const ZipEntry& item : entries) {
    archive_entry* entry = ::archive_entry_new();
    ::archive_entry_set_pathname(entry, item.name.c_str());
    if (item.kind == ZipEntry::Kind::file) {
      ::archive_entry_set_filetype(entry, AE_IFREG);
      ::archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
    } else if (item.kind == ZipEntry::Kind::dir) {
      ::archive_entry_set_filetype(entry, AE_IFDIR);
    } else {
      ::archive_entry_set_filetype(entry, AE_IFLNK);
      ::archive_entry_set_symlink(entry, item.content.c_str());
    }
    ::archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
    ok = ok && ::archive_write_header(writer, entry) == ARCHIVE_OK;
    if (item.kind == ZipEntry::Kind::file && !item.content.empty())
      ok = ok && ::archive_write_data(writer, item.content.data(), item.content.size()) ==
                     static_cast<la_ssize_t>(item.content.size());
    ::archive_entry_free(entry);
  }
  ok = ::archive_write_close(writer) == ARCHIVE_OK && ok;
  ::archive_write_free(writer);
  return ok;
}

// Every entry of a folder tree as a zip, names relative to the folder (links kept as links).
inline bool zip_folder(const std::filesystem::path& folder, const std::filesystem::path& under,
                       const std::filesystem::path& zip_path) {
  namespace fs = std::filesystem;
  std::vector<ZipEntry> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = (under / it->path().lexically_relative(folder)).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      entries.push_back({name, fs::read_symlink(it->path()).string(), ZipEntry::Kind::link, 0777});
    } else if (fs::is_directory(status)) {
      entries.push_back({name + "/", "", ZipEntry::Kind::dir, 0755});
    } else {
      std::string bytes;
      if (FILE* f = std::fopen(it->path().c_str(), "rb")) {
        char buffer[8192];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
      }
      entries.push_back(
          {name, std::move(bytes), ZipEntry::Kind::file, static_cast<int>(status.permissions() & fs::perms::mask)});
    }
  }
  return !ec && write_zip(zip_path, entries);
}

}  // namespace korvel::platform::testing
