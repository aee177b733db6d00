#include "platform/shell/dialog_builtins.h"

#include "platform/shell/dialogs.h"
#include "platform/shell/scheme_request.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace korvel::platform {
namespace {

std::vector<FileFilter> read_filters(const nlohmann::json& args) {
  std::vector<FileFilter> filters;
  if (!args.contains("filters") || !args["filters"].is_array()) return filters;
  for (const auto& item : args["filters"]) {
    if (!item.is_object()) continue;
    FileFilter filter;
    filter.name = item.value("name", std::string());
    if (item.contains("extensions") && item["extensions"].is_array()) {
      for (const auto& extension : item["extensions"]) {
        if (extension.is_string()) filter.extensions.push_back(extension.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

void answer_dialog_builtin(WebKitURISchemeRequest* request, GtkWindow* parent, const std::string& operation,
                           const nlohmann::json& args, const std::string& origin) {
  g_object_ref(request);
  if (operation == "message") {
    MessageDialogOptions options;
    options.title = text_argument(args, "title");
    options.message = text_argument(args, "message");
    options.ok_label = text_argument(args, "okLabel");
    std::string kind = text_argument(args, "kind");
    options.kind = kind == "error" ? MessageKind::error : kind == "warning" ? MessageKind::warning : MessageKind::info;
    begin_message_dialog(parent, options, [request, origin] {
      finish_json(request, nullptr, origin);
      g_object_unref(request);
    });
    return;
  }
  if (operation != "open" && operation != "save") {
    finish_text(request, 404, fmt::format("dialog.{} is not available", operation), origin);
    g_object_unref(request);
    return;
  }
  FileDialogOptions options;
  options.title = text_argument(args, "title");
  options.filters = read_filters(args);
  if (std::string path = text_argument(args, "defaultPath"); !path.empty()) options.default_path = path;
  bool multiple = args.is_object() && args.value("multiple", false);
  bool directory = args.is_object() && args.value("directory", false);
  if (operation == "save")
    options.kind = FileDialogKind::save_file;
  else if (directory)
    options.kind = FileDialogKind::open_folder;
  else
    options.kind = multiple ? FileDialogKind::open_files : FileDialogKind::open_file;
  begin_file_dialog(parent, options, [request, origin, multiple](FileDialogResult result) {
    nlohmann::json answer = nullptr;
    if (result && multiple) {
      answer = nlohmann::json::array();
      for (const auto& path : *result) answer.push_back(path.string());
    } else if (result) {
      answer = result->front().string();
    }
    finish_json(request, answer, origin);
    g_object_unref(request);
  });
}

}  // namespace korvel::platform
