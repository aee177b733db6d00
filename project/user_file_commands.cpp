/*
 * Registers the editor's commands for writing SRT subtitles and images, importing SRT files and
 * choosing an output folder, and limits where the writes may go. A dialog observer records what
 * the user picks in save and folder dialogs in one process-wide UserChosenTargets; the write
 * functions then check each path against that record, and some commands also accept the open
 * project's folder. The observer therefore has to be in place before a dialog is shown, or the
 * pick that follows is refused. Failures travel back as std::expected error text meant for the
 * user, while a cancelled dialog answers JSON null.
 */
#include "project/user_file_commands.h"

#include "platform/shell/command_call.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/media_server.h"
#include "platform/shell/shell_app.h"
#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"
#include "project/project_file_state.h"
#include "project/project_paths.h"

#include <cstddef>
#include <iterator>
#include <mutex>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;
using Answer = std::expected<platform::CallAnswer, std::string>;

// Shared by the export and import dialogs. The filter only narrows what a dialog lists, so
// read_srt_file still checks the extension itself.
const platform::FileFilter kSrtFilter{"SRT 字幕", {"srt"}};

// The largest subtitle file read: hours of subtitles take a few megabytes.
constexpr std::uintmax_t kMostSrtFileBytes = std::uintmax_t{64} << 20;

// The path with "." and ".." resolved and the symbolic links of its existing part followed.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  // When the file system lookup fails, for example on a loop of symbolic links, only the text of
  // the path is tidied and links stay unfollowed. A file that does not exist yet is no failure:
  // its existing parents are resolved and the rest is appended.
  return error ? path.lexically_normal() : result;
}

// The atomic writer's failure worded with the command's prefix and the system's reason; a file that
// cannot be made at its place (the temporary sibling cannot be created, or cannot take the target's
// name) may have a prefix of its own.
std::expected<void, std::string> write_atomically(const fs::path& target, std::span<const std::byte> bytes,
                                                  const std::string& prefix, const std::string& create_prefix = {}) {
  // An empty create_prefix means one prefix serves for both kinds of failure, as the SRT writer
  // uses it; the image writer passes two.
  const std::string& creating = create_prefix.empty() ? prefix : create_prefix;
  auto file = platform::AtomicFile::begin(target);
  if (!file) return std::unexpected(creating + file.error());
  const auto worded = [&](const platform::AtomicFailure& failure) {
    // The step decides the wording: create and replace concern the place of the file and get the
    // creating prefix, while other steps concern its content and get the plain one.
    const bool made = failure.step == platform::AtomicStep::create || failure.step == platform::AtomicStep::replace;
    return (made ? creating : prefix) + failure.reason;
  };
  // finish is reached only after the write succeeded, so a partly written file is not put forward
  // as the result.
  if (auto wrote = file->write(bytes); !wrote) return std::unexpected(worded(wrote.error()));
  if (auto done = file->finish(); !done) return std::unexpected(worded(done.error()));
  return {};
}

// Folder that holds the open project, or nothing when no project state exists or no path is set.
// The mutex stays locked to the end because the path is tested and copied in several steps. A
// project path may be a folder or a file: "/p/Film" as a directory gives "/p/Film", while the file
// "/p/Film.kvcut" gives "/p".
std::optional<fs::path> open_project_folder(const platform::CommandCall& call) {
  ProjectFileState* state = call.states() ? call.states()->find<ProjectFileState>() : nullptr;
  if (!state) return std::nullopt;
  std::lock_guard hold(state->mutex);
  if (!state->path || state->path->empty()) return std::nullopt;
  std::error_code error;
  return fs::is_directory(*state->path, error) ? *state->path : state->path->parent_path();
}

// Parent window for a dialog; null when the call has no shell.
GtkWindow* calling_window(const platform::CommandCall& call) {
  return call.shell() ? call.shell()->native_window(call.window_label()) : nullptr;
}

}  // namespace

// Stored in resolved form because allows compares resolved paths; a raw path containing a link or
// ".." would not match later. Entries are only added, and picking the same file twice simply
// stores it twice.
void UserChosenTargets::remember_file(const fs::path& path) { files_.push_back(resolved(path)); }

void UserChosenTargets::remember_folder(const fs::path& path) { folders_.push_back(resolved(path)); }

// Tells whether a write to the path is permitted: the exact file chosen in a save dialog, or a
// place inside a chosen folder or the given project folder. Relative paths are refused, and so are
// paths without a file name such as "/out/".
bool UserChosenTargets::allows(const fs::path& path, const std::optional<fs::path>& project_folder) const {
  if (!path.is_absolute() || !path.has_filename()) return false;
  // Resolving before comparing keeps ".." and links from leading out of a chosen folder: with
  // "/out" chosen, "/out/../etc/a.srt" becomes "/etc/a.srt" and does not count as inside it.
  const fs::path target = resolved(path);
  for (const auto& file : files_) {
    if (file == target) return true;
  }
  if (platform::is_inside_roots(target, folders_)) return true;
  return project_folder && platform::is_inside_roots(target, {resolved(*project_folder)});
}

// The single record that the dialog observer fills and the command handlers consult, created on
// first use. The write functions take the record as a parameter instead of calling this, so they
// also work with a separate one.
UserChosenTargets& user_chosen_targets() {
  static UserChosenTargets targets;
  return targets;
}

std::string srt_default_file_name(std::string_view suggested_name) {
  // The ending is compared without regard to ASCII case and is added, not exchanged: a sanitized
  // "Talk.SRT" stays as it is, "Talk" becomes "Talk.srt" and "Talk.txt" becomes "Talk.txt.srt".
  std::string name = sanitize_file_name(suggested_name);
  if (!platform::ascii_lower(name).ends_with(".srt")) name += ".srt";
  return name;
}

std::expected<ImportedSrtFile, std::string> read_srt_file(const fs::path& path) {
  std::error_code error;
  // With the error_code form, a missing file, a folder and a failed lookup all give false and
  // share this message.
  if (!fs::is_regular_file(path, error)) return std::unexpected(std::string("找不到選取的 SRT 字幕檔。"));
  const std::string extension = path.extension().string();
  // The length test covers "" and a lone ".", so substr(1) has something to return. A file named
  // just ".srt" has no extension by std::filesystem's rules and is refused.
  if (extension.size() < 2 || !platform::is_valid_utf8(extension) ||
      platform::ascii_lower(extension.substr(1)) != "srt") {
    return std::unexpected(std::string("只能導入 .srt 字幕檔。"));
  }
  // Read only as a regular file of bounded size: a named pipe put in its place is refused at once.
  auto content = platform::read_regular_file(path, kMostSrtFileBytes);
  if (!content) return std::unexpected("無法讀取 SRT 字幕：" + content.error());
  std::string text = std::move(*content);
  // The text later goes into a JSON answer, and nlohmann's dump throws by default on invalid
  // UTF-8, so other encodings are turned away here with a readable message.
  if (!platform::is_valid_utf8(text))
    return std::unexpected(std::string("無法讀取 SRT 字幕：stream did not contain valid UTF-8"));
  const std::string file_name = path.filename().string();
  // A file name on Linux may hold arbitrary bytes; one that is not UTF-8 is replaced by a fixed
  // name so that the import still succeeds.
  const std::string name = file_name.empty() || !platform::is_valid_utf8(file_name) ? "subtitles.srt" : file_name;
  return ImportedSrtFile{name, path_to_string(path), std::move(text)};
}

std::expected<std::string, std::string> write_srt_file_to(std::string_view path, std::string_view content,
                                                          const UserChosenTargets& targets,
                                                          const std::optional<fs::path>& project_folder) {
  const fs::path target{std::string(path)};
  // Checked before the writer starts, so a refused path gets no temporary file beside it.
  if (!targets.allows(target, project_folder)) {
    return std::unexpected("failed to write srt file: " + std::string(path) + " was not chosen by the user");
  }
  auto bytes = std::as_bytes(std::span(content.data(), content.size()));
  if (auto wrote = write_atomically(target, bytes, "failed to write srt file: "); !wrote) {
    return std::unexpected(wrote.error());
  }
  // Answers the path as the caller spelled it, not the resolved form used for the check.
  return std::string(path);
}

std::expected<void, std::string> write_image_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                                  const UserChosenTargets& targets,
                                                  const std::optional<fs::path>& project_folder) {
  const fs::path target{std::string(path)};
  if (!targets.allows(target, project_folder))
    return std::unexpected("無法建立圖片檔：沒有選過這個位置：" + std::string(path));
  // The two prefixes separate a place where no file can be made, such as a missing folder, from a
  // failure while the content is written, such as a full disk.
  return write_atomically(target, std::as_bytes(bytes), "寫入圖片檔失敗：", "無法建立圖片檔：");
}

// Start folder for the output dialog, after trimming: " /home/u " gives "/home/u". A missing,
// relative or nonexistent folder gives nothing instead of an error, since it is only a suggestion.
std::optional<fs::path> export_dialog_start_folder(const std::optional<std::string>& initial_path) {
  if (!initial_path) return std::nullopt;
  const fs::path folder{std::string(platform::trim(*initial_path))};
  std::error_code error;
  if (folder.empty() || !folder.is_absolute() || !fs::is_directory(folder, error)) return std::nullopt;
  return folder;
}

// Installs the observer, then the handlers one by one, and returns the first registration failure;
// the commands after it are then not registered.
std::expected<void, std::string> register_user_file_commands(platform::CallHandlerTable& table) {
  platform::set_file_dialog_observer([](platform::FileDialogKind kind, const std::vector<fs::path>& paths) {
    for (const auto& path : paths) {
      // Files picked in an open-file dialog are not remembered, so importing a subtitle gives no
      // permission to overwrite it.
      if (kind == platform::FileDialogKind::save_file) user_chosen_targets().remember_file(path);
      if (kind == platform::FileDialogKind::open_folder) user_chosen_targets().remember_folder(path);
    }
  });

  auto set = table.set_handler("export_srt_file", [](const platform::CommandCall& call) -> Answer {
    platform::FileDialogOptions options;
    options.kind = platform::FileDialogKind::save_file;
    options.title = "匯出 SRT 字幕";
    options.default_path = fs::path(srt_default_file_name(call.text("suggestedName")));
    options.filters = {kSrtFilter};
    const auto chosen = platform::show_file_dialog(calling_window(call), options);
    if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
    // No project folder is passed, so this write depends on the observer having remembered the
    // chosen file by the time the dialog returns.
    auto written =
        write_srt_file_to(chosen->front().string(), call.text("content"), user_chosen_targets(), std::nullopt);
    if (!written) return std::unexpected(written.error());
    return platform::CallAnswer(Json(path_to_string(chosen->front())));
  });
  if (!set) return set;
  // Writes without a dialog to a path named in the call, which is why an earlier choice or the
  // open project's folder has to cover it.
  set = table.set_handler("export_srt_file_to", [](const platform::CommandCall& call) -> Answer {
    auto written =
        write_srt_file_to(call.text("path"), call.text("content"), user_chosen_targets(), open_project_folder(call));
    if (!written) return std::unexpected(written.error());
    return platform::CallAnswer(Json(*written));
  });
  if (!set) return set;
  set = table.set_handler("import_srt_file", [](const platform::CommandCall& call) -> Answer {
    platform::FileDialogOptions options;
    options.kind = platform::FileDialogKind::open_file;
    options.title = "導入 SRT 字幕";
    options.filters = {kSrtFilter};
    const auto chosen = platform::show_file_dialog(calling_window(call), options);
    if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
    auto file = read_srt_file(chosen->front());
    if (!file) return std::unexpected(file.error());
    return platform::CallAnswer(Json{{"name", file->name}, {"path", file->path}, {"text", file->text}});
  });
  if (!set) return set;
  set = table.set_handler("save_image_file", [](const platform::CommandCall& call) -> Answer {
    const auto& bytes = call.byte_array("bytes");
    if (auto written = write_image_file(call.text("path"), bytes, user_chosen_targets(), open_project_folder(call));
        !written) {
      return std::unexpected(written.error());
    }
    return platform::CallAnswer(Json(nullptr));
  });
  if (!set) return set;
  // Besides answering the path, a choice made here lets later export_srt_file_to and
  // save_image_file calls write inside that folder: after choosing "/out", "/out/a.srt" is
  // accepted.
  return table.set_handler("choose_export_directory", [](const platform::CommandCall& call) -> Answer {
    platform::FileDialogOptions options;
    options.kind = platform::FileDialogKind::open_folder;
    options.title = "選擇輸出位置";
    options.default_path = export_dialog_start_folder(call.optional_text("initialPath"));
    const auto chosen = platform::show_file_dialog(calling_window(call), options);
    if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
    const std::string path = chosen->front().string();
    if (!platform::is_valid_utf8(path)) return std::unexpected(std::string("選擇的輸出位置不是有效的本機路徑。"));
    return platform::CallAnswer(Json(path));
  });
}

}  // namespace korvel::project
