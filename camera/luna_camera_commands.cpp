/*
 * Connects command names to the camera, preview, thumbnail and import functions. Registration puts
 * one handler per name into the call table. When a command arrives, its handler reads the named
 * arguments from the call, runs the matching function and turns the result into a JSON answer or
 * an error text for the caller. The handlers capture nothing: thumbnail and preview commands look
 * up their long-lived state through the call, and the dialogs find their parent window the same
 * way. A command with nothing to report, or a folder dialog that yields no choice, answers JSON
 * null, which is a success.
 */
#include "camera/luna_camera_commands.h"

#include "camera/luna_camera.h"
#include "camera/luna_import_destination.h"
#include "camera/luna_media_import.h"
#include "camera/luna_mounted_media.h"
#include "camera/luna_preview_stream.h"
#include "camera/luna_states.h"
#include "camera/luna_thumbnail.h"
#include "camera/luna_usb_media.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/shell_app.h"
#include "platform/system/process.h"
#include "platform/system/text.h"

#include <cstdlib>
#include <system_error>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Answer = std::expected<platform::CallAnswer, std::string>;

// Passes an error text on unchanged and wraps a value as JSON, so T has to be something the JSON
// type can be built from, such as a string or a JSON value. Result structs with their own
// one-argument to_json can't go through here; their handlers convert them by hand.
template <typename T>
Answer json_answer(std::expected<T, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return platform::CallAnswer(Json(std::move(*result)));
}

// The pointer is borrowed from the call's state store, so handlers use it and never delete it. A
// call without a store and a store without this State give the same error, the text passed in by
// the handler.
template <typename State>
std::expected<State*, std::string> state_of(const platform::CommandCall& call, const char* unavailable) {
  State* state = call.states() ? call.states()->template find<State>() : nullptr;
  if (!state) return std::unexpected(std::string(unavailable));
  return state;
}

// Gives null when the call has no shell, and the dialog options are then shown with a null parent.
GtkWindow* parent_window(const platform::CommandCall& call) {
  return call.shell() ? call.shell()->native_window(call.window_label()) : nullptr;
}

// The folder dialog's start: the given folder when it exists, else the fallback.
std::optional<fs::path> start_folder(const std::optional<std::string>& initial, const fs::path& fallback) {
  // A blank or relative path, a plain file or a folder that has since vanished is passed over
  // silently, so a stale remembered path can't stop the dialog from opening. With " /media/cam "
  // the trimmed /media/cam is tested. The error_code overload keeps an unreadable path from
  // throwing.
  if (initial) {
    const fs::path given(std::string(platform::trim(*initial)));
    std::error_code error;
    if (!given.empty() && given.is_absolute() && fs::is_directory(given, error)) return given;
  }
  // The fallback isn't tested for existence. An empty one means no preference, and the dialog gets
  // no default path.
  if (!fallback.empty()) return fallback;
  return std::nullopt;
}

// Blocks until the dialog gives its result. No result and an empty list both become nullopt, so
// callers can't tell one from the other; of several paths only the first is used.
std::optional<fs::path> choose_folder(const platform::CommandCall& call, std::string title,
                                      std::optional<fs::path> start) {
  platform::FileDialogOptions options;
  options.kind = platform::FileDialogKind::open_folder;
  options.title = std::move(title);
  options.default_path = std::move(start);
  auto chosen = platform::show_file_dialog(parent_window(call), options);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
}

// The desktop's Wi-Fi settings: the first of GNOME's settings panel and NetworkManager's editor.
std::expected<void, std::string> open_wifi_settings() {
  // The built-in search list applies only when PATH is unset; a PATH that is set but empty is used
  // as it is.
  const char* path = std::getenv("PATH");
  const std::string search = path ? path : "/usr/local/bin:/usr/bin:/bin";
  struct Candidate {
    const char* program;
    std::vector<std::string> args;
  };
  // Order is preference: the second program is tried only when the first isn't found. A program
  // that is found but fails to start ends the search with its error.
  for (const Candidate& candidate :
       {Candidate{"gnome-control-center", {"wifi"}}, Candidate{"nm-connection-editor", {}}}) {
    auto program = platform::find_in_search_path(candidate.program, search);
    if (!program) continue;
    auto child = platform::ChildProcess::spawn({.program = *program, .args = candidate.args}, {});
    if (!child) return std::unexpected("無法開啟 Wi\u2011Fi 設定：" + child.error());
    // The handler doesn't wait for the settings program to finish, so success means only that it
    // was started.
    child->detach();
    return {};
  }
  return std::unexpected(
      std::string("無法開啟 Wi\u2011Fi 設定：找不到 gnome-control-center 或 nm-connection-editor。"));
}

}  // namespace

std::expected<void, std::string> register_luna_camera_commands(platform::CallHandlerTable& table) {
  struct Entry {
    const char* name;
    platform::CallHandler handler;
  };
  // The names and the argument keys read below are the contract with the callers; changing either
  // breaks them without a compile error. Arguments read with optional_text may be missing and
  // reach the called function as an empty optional.
  const Entry entries[] = {
      {"check_luna_camera_connection",
       [](const platform::CommandCall& call) -> Answer {
         auto status = check_camera_connection(call.optional_text("host"));
         if (!status) return std::unexpected(status.error());
         return platform::CallAnswer(to_json(*status));
       }},
      {"open_luna_wifi_settings",
       [](const platform::CommandCall&) -> Answer {
         auto opened = open_wifi_settings();
         if (!opened) return std::unexpected(opened.error());
         return platform::CallAnswer(Json(nullptr));
       }},
      {"list_luna_camera_media",
       [](const platform::CommandCall& call) -> Answer {
         return json_answer(
             list_camera_media(default_bridge_location(), call.optional_text("host"), call.optional_text("storageId")));
       }},
      {"download_luna_camera_media",
       [](const platform::CommandCall& call) -> Answer {
         // The request is filled by position in the order of DownloadRequest: host, source URL,
         // file name, project root, destination. Neighbours share a type, so swapping two of them
         // would still compile.
         return json_answer(download_camera_media(
             default_bridge_location(),
             {call.optional_text("host"), call.text("sourceUrl"), call.text("fileName"),
              call.optional_text("projectRootPath"), call.optional_text("destinationDirectory")}));
       }},
      {"create_luna_camera_thumbnail",
       [](const platform::CommandCall& call) -> Answer {
         // The result holds a pointer, hence the double dereference below: once for the expected,
         // once for the state.
         auto state = state_of<LunaThumbnailState>(call, "Luna 縮圖佇列目前無法使用。");
         if (!state) return std::unexpected(state.error());
         auto made = create_thumbnail(**state, default_bridge_location(), call.text("host"), call.text("sourceUrl"));
         if (!made) return std::unexpected(made.error());
         return platform::CallAnswer(to_json(*made));
       }},
      {"create_luna_usb_thumbnail",
       [](const platform::CommandCall& call) -> Answer {
         // USB thumbnails use the same state object as camera thumbnails.
         auto state = state_of<LunaThumbnailState>(call, "Luna 縮圖佇列目前無法使用。");
         if (!state) return std::unexpected(state.error());
         auto made = create_usb_thumbnail(**state, call.text("sourcePath"));
         if (!made) return std::unexpected(made.error());
         return platform::CallAnswer(to_json(*made));
       }},
      {"start_luna_camera_preview_stream",
       [](const platform::CommandCall& call) -> Answer {
         auto state = state_of<LunaPreviewStreamState>(call, "Luna 預覽狀態目前無法使用。");
         if (!state) return std::unexpected(state.error());
         auto started =
             start_camera_preview(**state, default_bridge_location(), call.text("host"), call.text("sourceUrl"));
         if (!started) return std::unexpected(started.error());
         return platform::CallAnswer(to_json(*started));
       }},
      {"start_luna_usb_preview_stream",
       [](const platform::CommandCall& call) -> Answer {
         // Camera and USB previews share one LunaPreviewStreamState, which is why a single stop
         // command serves both. Only the error text differs here.
         auto state = state_of<LunaPreviewStreamState>(call, "USB 預覽狀態目前無法使用。");
         if (!state) return std::unexpected(state.error());
         auto started = start_usb_preview(**state, default_bridge_location(), call.text("sourcePath"));
         if (!started) return std::unexpected(started.error());
         return platform::CallAnswer(to_json(*started));
       }},
      {"stop_luna_camera_preview_stream",
       [](const platform::CommandCall& call) -> Answer {
         auto state = state_of<LunaPreviewStreamState>(call, "Luna 預覽狀態目前無法使用。");
         if (!state) return std::unexpected(state.error());
         // The stream id is handed on even when absent, and the answer is null whatever the stop
         // found to do.
         stop_current_preview(**state, call.optional_text("streamId"));
         return platform::CallAnswer(Json(nullptr));
       }},
      {"default_luna_import_directory",
       [](const platform::CommandCall& call) -> Answer {
         auto folder = luna_import_destination::default_directory(call.optional_text("projectRootPath"));
         if (!folder) return std::unexpected(folder.error());
         // The path goes through path_to_string because JSON text must be UTF-8, while a Linux
         // path can hold any bytes.
         return json_answer(luna_import_destination::path_to_string(*folder));
       }},
      {"choose_luna_import_directory",
       [](const platform::CommandCall& call) -> Answer {
         // The empty fallback leaves the dialog without a default path when the initial one can't
         // be used.
         auto chosen =
             choose_folder(call, "選擇 Luna Ultra 素材匯入位置", start_folder(call.optional_text("initialPath"), {}));
         if (!chosen) return platform::CallAnswer(Json(nullptr));
         return json_answer(luna_import_destination::path_to_string(*chosen));
       }},
      {"list_luna_usb_volumes",
       [](const platform::CommandCall&) -> Answer {
         return platform::CallAnswer(luna_usb_media::to_json(luna_usb_media::list_luna_usb_volumes()));
       }},
      {"choose_luna_usb_directory",
       [](const platform::CommandCall& call) -> Answer {
         // Unlike the import folder dialog, this one falls back to the removable media folder.
         auto chosen =
             choose_folder(call, "選擇 USB 磁碟或相機素材資料夾",
                           start_folder(call.optional_text("initialPath"), luna_usb_media::removable_media_folder()));
         if (!chosen) return platform::CallAnswer(Json(nullptr));
         // Checked here instead of with path_to_string, whose error text speaks of the import
         // location and not of the USB disk.
         if (!platform::is_valid_utf8(chosen->native())) {
           return std::unexpected(std::string("選擇的 USB 磁碟不是有效的本機路徑。"));
         }
         return platform::CallAnswer(Json(chosen->native()));
       }},
      {"list_luna_usb_media",
       [](const platform::CommandCall& call) -> Answer {
         return json_answer(luna_mounted_media::list_usb_media(call.text("directory")));
       }},
      {"import_luna_usb_media",
       [](const platform::CommandCall& call) -> Answer {
         // Filled by position as well: source folder, source file, project root, destination.
         return json_answer(luna_media_import::copy_usb_media({call.text("sourceDirectory"), call.text("sourcePath"),
                                                               call.optional_text("projectRootPath"),
                                                               call.optional_text("destinationDirectory")}));
       }},
  };
  // Stops at the first name that can't be set and returns that error. Handlers set before it stay
  // in the table, so a failed registration leaves it partly filled.
  for (const Entry& entry : entries) {
    if (auto set = table.set_handler(entry.name, entry.handler); !set) return set;
  }
  return {};
}

}  // namespace korvel::camera
