#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {
class CallHandlerTable;
}

namespace korvel::project {

// The small commands through which the pages reach the user's files: SRT files written and read,
// image bytes written, an output folder chosen. Writes go only where the user chose: a file a save
// dialog answered, a folder a folder dialog answered, or the open project's folder; and they are
// crash-safe (a temporary sibling moved into place).

// Where the user has said files may be written. Main thread only (the commands and the dialogs
// that feed it run there).
class UserChosenTargets {
 public:
  void remember_file(const std::filesystem::path& path);
  void remember_folder(const std::filesystem::path& path);
  // True when `path` is a remembered file, or lies in a remembered folder or in `project_folder`
  // (compared after resolving "." and ".." and symbolic links of the existing part).
  [[nodiscard]] bool allows(const std::filesystem::path& path,
                            const std::optional<std::filesystem::path>& project_folder) const;

 private:
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
};

// The program's one record, fed by every file dialog the user answers.
[[nodiscard]] UserChosenTargets& user_chosen_targets();

// "subtitles.srt" style name checks and the SRT dialog answer.
struct ImportedSrtFile {
  std::string name;
  std::string path;
  std::string text;
};

// The default file name the SRT save dialog proposes: made file-name safe, ".srt" added unless present.
[[nodiscard]] std::string srt_default_file_name(std::string_view suggested_name);

// Reads a chosen SRT file: regular file, ".srt" in any case, UTF-8 text.
[[nodiscard]] std::expected<ImportedSrtFile, std::string> read_srt_file(const std::filesystem::path& path);

// `export_srt_file_to`: writes the text to a path the user chose; answers the path as received.
[[nodiscard]] std::expected<std::string, std::string> write_srt_file_to(
    std::string_view path, std::string_view content, const UserChosenTargets& targets,
    const std::optional<std::filesystem::path>& project_folder);

// `save_image_file`: writes the bytes to a path the user chose.
[[nodiscard]] std::expected<void, std::string> write_image_file(
    std::string_view path, std::span<const std::uint8_t> bytes, const UserChosenTargets& targets,
    const std::optional<std::filesystem::path>& project_folder);

// The folder `choose_export_directory` opens in: the initial path when it is an absolute, existing folder.
[[nodiscard]] std::optional<std::filesystem::path> export_dialog_start_folder(
    const std::optional<std::string>& initial_path);

// Registers `export_srt_file`, `export_srt_file_to`, `import_srt_file`, `save_image_file` and
// `choose_export_directory`, and has every answered file dialog recorded in `user_chosen_targets`.
[[nodiscard]] std::expected<void, std::string> register_user_file_commands(platform::CallHandlerTable& table);

}  // namespace korvel::project
