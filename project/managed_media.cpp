/*
 * Makes a project's own files available below a new root and points its asset records there. For
 * each asset the stored path is reduced to plain names below the old root, the source is resolved
 * against that root, and the file is copied to the same names below the new one. A record is
 * rewritten only after its copy succeeded. Copies go through a partial file and a rename, and a
 * file already in place is kept only if its bytes match, so a repeated save can pass over what an
 * earlier attempt copied.
 */
#include "project/managed_media.h"

#include "project/project_paths.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kCompareBlock = 1 << 20;
// Every key here is handled alike in prepare_project_for_new_root; a derived file whose key is not
// listed would keep its old path after the move.
constexpr const char* kDerivedFileKeys[] = {"thumbnailPath", "waveformPath", "audioProxyPath", "videoProxyPath"};

std::string errno_text() { return std::strerror(errno); }

// Plain names only: "." between names is dropped; "..", a root or an empty result gives none.
std::optional<fs::path> plain_names(fs::path::const_iterator begin, fs::path::const_iterator end) {
  fs::path result;
  for (auto it = begin; it != end; ++it) {
    const auto& part = it->native();
    // A trailing slash yields an empty last part, so "media/" gives "media".
    if (part.empty() || part == ".") continue;
    // ".." is refused, not resolved, because "media/../../x" would lead out of the project folder
    // once joined to the new root.
    if (part == ".." || it->has_root_directory() || it->has_root_name()) return std::nullopt;
    result /= *it;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

// Reads up to one block; false on a read error.
bool read_block(std::ifstream& in, std::vector<char>& block, std::size_t& got) {
  // A short last block sets the stream's end and fail flags but not bad(), so it still counts as a
  // good read, with its length in `got`.
  in.read(block.data(), static_cast<std::streamsize>(block.size()));
  got = static_cast<std::size_t>(in.gcount());
  return !in.bad();
}

// Sizes are compared first, so most differing files never need to be opened.
std::expected<bool, std::string> same_content(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  const auto source_size = fs::file_size(source, ec);
  if (ec) return std::unexpected("無法檢查原始素材：" + ec.message());
  const auto destination_size = fs::file_size(destination, ec);
  if (ec) return std::unexpected("無法檢查既有素材：" + ec.message());
  if (source_size != destination_size) return false;

  std::array<char, 8192> source_buffer{};
  std::array<char, 8192> destination_buffer{};
  std::ifstream a;
  // The buffer must be set before the file is opened to take effect in libstdc++. The arrays are
  // declared before the streams and therefore outlive them.
  a.rdbuf()->pubsetbuf(source_buffer.data(), source_buffer.size());
  a.open(source, std::ios::binary);
  if (!a) return std::unexpected("無法讀取原始素材：" + errno_text());
  std::ifstream b;
  b.rdbuf()->pubsetbuf(destination_buffer.data(), destination_buffer.size());
  b.open(destination, std::ios::binary);
  if (!b) return std::unexpected("無法讀取既有素材：" + errno_text());

  std::vector<char> block_a(kCompareBlock);
  std::vector<char> block_b(kCompareBlock);
  while (true) {
    std::size_t got_a = 0;
    std::size_t got_b = 0;
    if (!read_block(a, block_a, got_a)) return std::unexpected("無法比對原始素材：" + errno_text());
    if (!read_block(b, block_b, got_b)) return std::unexpected("無法比對既有素材：" + errno_text());
    // Equal counts are tested first, so memcmp looks only at bytes that both reads delivered.
    if (got_a != got_b || std::memcmp(block_a.data(), block_b.data(), got_a) != 0) return false;
    // Both files ended together. A file of 1.5 MiB takes three rounds: 1 MiB, 0.5 MiB, then 0; two
    // empty files match in the first.
    if (got_a == 0) return true;
  }
}

// With process id 4242, "clip.mp4" gives "clip.mp4.korvel-partial-4242" and "clip" gives
// "clip.file.korvel-partial-4242". The id keeps two processes from writing the same partial file.
fs::path partial_copy_path(const fs::path& destination) {
  std::string extension = destination.extension().native();
  if (extension.size() > 1 && platform::is_valid_utf8(extension)) {
    extension.erase(0, 1);
  } else {
    extension = "file";
  }
  fs::path partial = destination;
  partial.replace_extension(fmt::format("{}.korvel-partial-{}", extension, static_cast<long>(::getpid())));
  return partial;
}

}  // namespace

// With the old root "/p/a", "/p/a/media/x.mp4" gives "media/x.mp4", while "/p/ab/x.mp4" gives
// none, because whole names are compared and not text prefixes. The root itself gives none as
// well, since nothing is left below it.
std::optional<fs::path> managed_relative_path(std::string_view path_text, const fs::path& old_root) {
  const fs::path path{std::string(path_text)};
  if (path.is_absolute()) {
    // The components below the old root (compared component by component; "." and empty ones skipped).
    auto it = path.begin();
    for (const auto& root_part : old_root) {
      if (root_part.empty() || root_part == ".") continue;
      while (it != path.end() && (it->empty() || *it == ".")) ++it;
      if (it == path.end() || *it != root_part) return std::nullopt;
      ++it;
    }
    return plain_names(it, path.end());
  }
  if (path_text.starts_with("./") || path_text == ".") return std::nullopt;
  return plain_names(path.begin(), path.end());
}

fs::path resolve_source_path(std::string_view path_text, const fs::path& old_root) {
  return resolve_project_sidecar_path(old_root, path_text);
}

std::expected<void, std::string> copy_managed_file(const fs::path& source, const fs::path& destination) {
  if (source == destination) return {};
  std::error_code ec;
  if (fs::is_regular_file(destination, ec)) {
    auto same = same_content(source, destination);
    if (!same) return std::unexpected(same.error());
    // Lets a save be tried again after a failure: files copied the first time are found identical
    // and passed over.
    if (*same) return {};
    return std::unexpected(
        fmt::format("首次存檔目的資料夾已有不同內容的同名素材：{}。請改存到其他資料夾。", path_to_string(destination)));
  }
  if (!destination.has_parent_path()) return std::unexpected("無法建立素材目的資料夾：" + path_to_string(destination));
  fs::create_directories(destination.parent_path(), ec);
  if (ec) return std::unexpected("無法建立首次存檔素材資料夾：" + ec.message());
  const fs::path partial = partial_copy_path(destination);
  // The result is not looked at, as copy_file sets `ec` anew.
  fs::remove(partial, ec);
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // A separate code keeps the clean-up from overwriting the error that the message reports.
    std::error_code ignored;
    fs::remove(partial, ignored);
    return std::unexpected("首次存檔複製素材失敗：" + ec.message());
  }
  // The partial file lies beside the destination, so the rename stays in one folder and the final
  // name appears only with complete content.
  fs::rename(partial, destination, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return std::unexpected("首次存檔完成素材複製時失敗：" + ec.message());
  }
  return {};
}

// Edits the document as it goes, so after a failure the earlier assets may already hold new paths.
// `projectRootPath` itself is left unchanged.
std::expected<void, std::string> prepare_project_for_new_root(nlohmann::json& document, const fs::path& new_root) {
  const auto old_root_text = non_blank_text(document, "projectRootPath");
  if (!old_root_text) return {};
  const fs::path old_root{*old_root_text};
  if (old_root == new_root) return {};
  {
    // Finds the same folder behind links or another spelling. A new root that does not exist yet
    // gives an error here and counts as a different folder.
    std::error_code ea;
    std::error_code eb;
    const auto a = fs::canonical(old_root, ea);
    const auto b = fs::canonical(new_root, eb);
    if (!ea && !eb && a == b) return {};
  }
  auto assets = document.find("assets");
  if (assets == document.end() || !assets->is_array()) return {};

  for (auto& asset : *assets) {
    if (!asset.is_object()) continue;
    // contains() comes first because operator[] on a JSON object that can be changed would insert
    // the missing key.
    if (asset.contains("storage") && asset["storage"] == "copied") {
      const std::string label = text_or(asset, "name", "未命名素材");
      const std::string file_text = text_or(asset, "path", "");
      // Such a path is neither copied nor rewritten, but the asset's derived files are still
      // handled below.
      if (!file_text.starts_with("generated://")) {
        std::optional<fs::path> rel;
        if (const auto found = asset.find("projectRelativePath"); found != asset.end() && found->is_string())
          rel = managed_relative_path(found->get_ref<const std::string&>(), old_root);
        // The recorded relative path has priority and `path` fills in. These names fix only the
        // destination; the source is always found through `path`.
        if (!rel) rel = managed_relative_path(file_text, old_root);
        if (!rel) return std::unexpected(fmt::format("首次存檔無法確認素材「{}」的專案路徑。", label));
        const fs::path source = resolve_source_path(file_text, old_root);
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
          return std::unexpected(fmt::format("首次存檔找不到已匯入素材「{}」：{}", label, path_to_string(source)));
        if (auto copied = copy_managed_file(source, new_root / *rel); !copied) return copied;
        asset["path"] = path_to_string(*rel);
        asset["projectRelativePath"] = path_to_string(*rel);
      }
    }
    for (const char* key : kDerivedFileKeys) {
      const auto value = non_blank_text(asset, key);
      if (!value) continue;
      const auto rel = managed_relative_path(*value, old_root);
      // A derived file outside the old root keeps its path, whereas an imported file that cannot
      // be placed ends the save.
      if (!rel) continue;
      const fs::path source = resolve_source_path(*value, old_root);
      std::error_code ec;
      if (!fs::is_regular_file(source, ec)) {
        // A missing derived file only loses its key; a missing imported file is an error.
        asset.erase(key);
        continue;
      }
      if (auto copied = copy_managed_file(source, new_root / *rel); !copied) return copied;
      asset[key] = path_to_string(*rel);
    }
  }
  return {};
}

}  // namespace korvel::project
