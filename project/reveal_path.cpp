/*
 * Checks a path handed in by a command and asks the desktop to show it. The path is trimmed and
 * checked first, then sent to the file manager over D-Bus; if there is no bus, no file URI or no
 * good reply, the containing folder is opened instead. Failures up to the sending of the call
 * reach the caller, but the D-Bus reply arrives after the function has returned, so what happens
 * then is dropped. Registration sets two other command groups before its own handler and stops at
 * the first failure.
 */
#include "project/reveal_path.h"

#include "platform/shell/command_call.h"
#include "project/ai_gen_library.h"
#include "project/project_paths.h"
#include "project/user_file_commands.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;

namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

// Opens the folder that holds `path` with the desktop's default application for folders.
std::expected<void, std::string> open_containing_folder(const std::string& path) {
  // A folder is opened itself, a file through its parent: "/a/b.png" opens "/a".
  const fs::path folder = fs::is_directory(path) ? fs::path(path) : fs::path(path).parent_path();
  GError* error = nullptr;
  GText uri(g_filename_to_uri(folder.c_str(), nullptr, &error));
  // Both calls can share `error` because the launch runs only after the conversion succeeded, when
  // it is still null, as GLib requires.
  if (uri && g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) return {};
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return std::unexpected("無法在檔案管理員顯示檔案：" + message);
}

}  // namespace

std::expected<std::string, std::string> validated_reveal_path(std::string_view path) {
  const std::string_view text = platform::trim(path);
  if (text.empty()) return std::unexpected(std::string("沒有可在檔案管理員顯示的檔案路徑。"));
  if (text.find("://") != std::string_view::npos) return std::unexpected(std::string("這個資產沒有對應的本機檔案。"));
  if (!fs::path(text).is_absolute()) return std::unexpected(std::string("檔案管理員路徑必須是完整路徑。"));
  std::error_code error;
  // Follows symbolic links, so a link whose target is gone counts as not found. The error_code
  // form returns failures instead of throwing.
  const auto status = fs::status(fs::path(text), error);
  if (error || !fs::exists(status)) return std::unexpected("找不到檔案：" + std::string(text));
  return std::string(text);
}

std::expected<void, std::string> reveal_path_in_finder(std::string_view path) {
  auto checked = validated_reveal_path(path);
  if (!checked) return std::unexpected(checked.error());

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return open_containing_folder(*checked);
  }
  // No error is collected here, since the fallback repeats the conversion and reports its own
  // message.
  GText uri(g_filename_to_uri(checked->c_str(), nullptr, nullptr));
  if (!uri) {
    g_object_unref(bus);
    return open_containing_folder(*checked);
  }
  // The "^as" format reads up to a null pointer, so the list must end with one.
  const char* uris[] = {uri.get(), nullptr};
  // The file manager answers later; when no file manager owns the name, the folder is opened
  // instead. The path travels as a heap copy the callback frees.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership first, so the copy is freed on the early return as well as after the
        // fallback.
        std::unique_ptr<std::string> target(static_cast<std::string*>(data));
        GError* call_error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &call_error);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        // A null reply comes with the error set, so it can be freed unchecked. A timeout after
        // 5000 ms ends up here too.
        g_error_free(call_error);
        (void)open_containing_folder(*target);
      },
      new std::string(*checked));
  // Gives back only this function's reference; GLib keeps the connection alive until the pending
  // call has finished.
  g_object_unref(bus);
  return {};
}

std::expected<void, std::string> register_reveal_command(platform::CallHandlerTable& table) {
  if (auto set = register_user_file_commands(table); !set) return set;
  if (auto set = register_ai_gen_library_commands(table); !set) return set;
  return table.set_handler("reveal_in_finder",
                           [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                             if (auto shown = reveal_path_in_finder(call.text("path")); !shown)
                               return std::unexpected(shown.error());
                             return platform::CallAnswer(nlohmann::json(nullptr));
                           });
}

}  // namespace korvel::project
