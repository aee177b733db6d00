/*
 * Connects the editor page's project commands to the functions that read, save and recover
 * projects. Each handler takes its arguments from the call, looks up the default folders where it
 * needs them, and turns the result into an answer or an error text. Opening and Save As put a file
 * dialog before the work, and a cancelled dialog is a successful null answer, not an error. The
 * path shown in the editor is shared state: setting it updates both the process-wide project lock
 * and the mutex-guarded record that other readers use.
 */
#include "project/project_file_commands.h"

#include "platform/shell/command_call.h"
#include "platform/shell/shell_app.h"
#include "project/asset_thumbnails.h"
#include "project/project_lock.h"
#include "project/project_open.h"
#include "project/project_recovery.h"
#include "project/project_save.h"
#include "project/recent_projects.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;
using Answer = std::expected<platform::CallAnswer, std::string>;

// Moves the value or the error text across, so a large project document is not copied on its way
// to the page.
Answer as_answer(std::expected<Json, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return platform::CallAnswer(std::move(*result));
}

// Gives null when the call has no shell; the read-only notice is then left out.
GtkWindow* calling_window(const platform::CommandCall& call) {
  return call.shell() ? call.shell()->native_window(call.window_label()) : nullptr;
}

// True when `inner` is `outer` or lies below it, compared component by component.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  // Whole components are compared, so /data/app2 does not lie within /data/app, as a plain text
  // prefix test would claim. The test is on the text of the paths alone: links and ".." are not
  // resolved.
  auto it = inner.begin();
  for (const auto& part : outer) {
    // A trailing slash gives the outer path an empty last component, which would match nothing
    // inside and turn /data/app/ into a folder that holds no children.
    if (part.empty()) continue;
    // Running out of inner components first means that inner is a parent of outer, not something
    // below it.
    if (it == inner.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// Shows, beside the window, that a project just opened cannot be saved where it is. No window (as
// in tests): nothing is shown.
void tell_if_read_only(GtkWindow* parent, const fs::path& file) {
  const auto notice = read_only_project_notice(file);
  if (!notice || !parent) return;
  platform::MessageDialogOptions options;
  options.kind = platform::MessageKind::warning;
  options.title = "唯讀開啟";
  options.message = *notice;
  platform::begin_message_dialog(parent, options, [] {});
}

Json recovery_list_json(const std::vector<RecoveryVersion>& versions) {
  Json list = Json::array();
  for (const auto& version : versions) list.push_back(to_json(version));
  return list;
}

}  // namespace

// The thumbnail writer travels with the folders so that a test can replace both without touching
// the commands.
ProjectFileCommandContext default_project_file_context() {
  return ProjectFileCommandContext{default_project_folders(), &write_thumbnail};
}

std::expected<Json, std::string> open_project_file(GtkWindow* parent, const ProjectFileCommandContext& context) {
  platform::FileDialogOptions options;
  options.kind = platform::FileDialogKind::open_file;
  options.title = "開啟專案";
  options.filters = {{"柯維迅裁專案", {"kvcut", "json"}}};
  const platform::FileDialogResult chosen = platform::show_file_dialog(parent, options);
  // The null answer lets the page tell a cancelled dialog from a failed read, which comes back as
  // an error.
  if (!chosen || chosen->empty()) return Json(nullptr);
  auto opened = read_project_file(chosen->front(), context.write_thumbnail);
  // The notice waits for a successful read; after a failure the page gets only the error.
  if (opened) tell_if_read_only(parent, chosen->front());
  return opened;
}

platform::FileDialogOptions save_as_dialog_options(const Json& document, const ProjectFolders& folders) {
  platform::FileDialogOptions options;
  options.kind = platform::FileDialogKind::save_file;
  options.title = "儲存專案";
  options.filters = {{"柯維迅裁專案", {"kvcut"}}};
  // The name is cleaned before the extension is added, so a project called Trip is offered as
  // Trip.kvcut. A document without a name falls back to the default stem.
  const std::string suggested = sanitize_file_name(text_or(document, "name", kDefaultProjectStem)) + ".kvcut";

  std::optional<fs::path> preset;
  // The folder of the project's own file comes first. A bare file name has no parent folder, so it
  // falls through to the project root.
  if (const auto file = non_blank_text(document, "projectFilePath"); file && fs::path(*file).has_parent_path()) {
    preset = fs::path(*file).parent_path();
  } else if (const auto root = non_blank_text(document, "projectRootPath")) {
    // An unsaved project's folder inside the data folder is no place to offer the user.
    if (folders.app_data_dir.empty() || !lies_within(fs::path(*root), folders.app_data_dir)) preset = fs::path(*root);
  }
  std::error_code ec;
  // A folder that was deleted or unmounted since the last save is not offered: only the file name
  // is suggested then, with no folder. The error_code overload makes a failed check count as no
  // folder instead of throwing.
  if (preset && fs::is_directory(*preset, ec)) {
    options.default_path = *preset / suggested;
  } else {
    options.default_path = fs::path(suggested);
  }
  return options;
}

std::expected<Json, std::string> save_project_file_as(GtkWindow* parent, Json document, const ProjectFolders& folders) {
  const platform::FileDialogResult chosen =
      platform::show_file_dialog(parent, save_as_dialog_options(document, folders));
  if (!chosen || chosen->empty()) return Json(nullptr);
  // The dialog options were built from the document earlier, so it can be moved away here.
  return save_project_to_chosen_path(std::move(document), chosen->front(), folders, true);
}

// Claims no lock itself: it only lets go of a held lock when the editor now shows another file or
// none. The lock for a newly shown project must therefore have been taken before this call.
void set_editor_project_file_path(ProjectFileState& state, const std::optional<std::string>& path) {
  std::optional<fs::path> current;
  // A path of blanks becomes none, and blanks around a real path are cut off, so the lock and the
  // state get the same cleaned value.
  if (path && !is_blank(*path)) current = fs::path(std::string(platform::trim(*path)));
  // The lock is updated before the state's mutex is taken. Releasing it touches the file system,
  // and readers of the state do not have to wait for that; the two mutexes are also never held
  // together here.
  ProjectLock::process().set_current(current);
  std::lock_guard guard(state.mutex);
  state.path = std::move(current);
}

std::expected<void, std::string> register_project_file_commands(platform::CallHandlerTable& table) {
  // The handlers capture nothing, so they can outlive this function. The folders are asked for
  // inside each call, not once at registration.
  const std::pair<const char*, platform::CallHandler> handlers[] = {
      {"load_project",
       [](const platform::CommandCall& call) {
         const auto context = default_project_file_context();
         return as_answer(load_project(call.optional_text("projectId"), context.folders, context.write_thumbnail));
       }},
      {"open_project_file",
       [](const platform::CommandCall& call) {
         return as_answer(open_project_file(calling_window(call), default_project_file_context()));
       }},
      {"set_editor_project_file_path",
       [](const platform::CommandCall& call) -> Answer {
         // The state is looked up anew at each call; a call without managed states, or without
         // this one among them, is answered with an error and leaves the lock alone.
         ProjectFileState* state = call.states() ? call.states()->find<ProjectFileState>() : nullptr;
         if (!state) return std::unexpected(std::string("project file state is unavailable"));
         set_editor_project_file_path(*state, call.optional_text("path"));
         return platform::CallAnswer(Json(nullptr));
       }},
      {"load_project_file_path",
       [](const platform::CommandCall& call) {
         const fs::path path(call.text("path"));
         // Reads the given path just as the open dialog does with the chosen one, including the
         // read-only notice, but asks the user nothing.
         auto opened = read_project_file(path, default_project_file_context().write_thumbnail);
         if (opened) tell_if_read_only(calling_window(call), path);
         return as_answer(std::move(opened));
       }},
      {"save_project_file",
       [](const platform::CommandCall& call) {
         return as_answer(save_project_file(call.json("project"), default_project_folders()));
       }},
      {"save_project_file_as",
       [](const platform::CommandCall& call) {
         return as_answer(save_project_file_as(calling_window(call), call.json("project"), default_project_folders()));
       }},
      {"save_project_file_path",
       [](const platform::CommandCall& call) {
         return as_answer(save_project_file_path(call.text("path"), call.json("project"), default_project_folders()));
       }},
      {"autosave_project_file",
       [](const platform::CommandCall& call) {
         return as_answer(autosave_project_file(call.json("project"), default_project_folders()));
       }},
      {"list_project_recovery_versions",
       [](const platform::CommandCall& call) -> Answer {
         auto versions = list_project_recovery_versions(call.optional_text("projectPath"), default_project_folders());
         if (!versions) return std::unexpected(versions.error());
         return platform::CallAnswer(recovery_list_json(*versions));
       }},
      {"load_project_recovery_version",
       [](const platform::CommandCall& call) {
         return as_answer(load_project_recovery_version(call.optional_text("projectPath"), call.text("versionPath"),
                                                        default_project_folders()));
       }},
      {"record_recent_project_file",
       [](const platform::CommandCall& call) -> Answer {
         auto list = record_recent_project(default_project_folders().app_config_dir, call.text("path"));
         if (!list) return std::unexpected(list.error());
         return platform::CallAnswer(Json(*list));
       }},
  };
  // Stops at the first name the table refuses and returns that error; handlers set before it stay
  // in place.
  for (const auto& [name, handler] : handlers)
    if (auto set = table.set_handler(name, handler); !set) return set;
  return {};
}

}  // namespace korvel::project
