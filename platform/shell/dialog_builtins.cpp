/*
 * Answers a page's dialog.message, dialog.open and dialog.save calls by showing a GTK dialog and
 * finishing the WebKit request from its callback. The arguments are first decoded into one plain
 * structure, so a bad option is answered with status 400 before a dialog appears. The decoded
 * result then selects a question, a message or a file dialog. The request is referenced before the
 * dialog begins and released in the callback, after the answer is sent.
 */
#include "platform/shell/dialog_builtins.h"

#include "platform/shell/builtin_arguments.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/scheme_request.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <utility>
#include <vector>

namespace korvel::platform {
namespace {

// The options of a "dialog" built-in, decoded before any dialog opens.
struct DialogRequest {
  // Which members count depends on the operation: message for a message, question only when asks
  // is true, and file with multiple for open and save.
  MessageDialogOptions message;
  QuestionDialogOptions question;
  bool asks = false;  // a message with yes, no and cancel buttons that answers the label pressed
  FileDialogOptions file;
  // Kept beside the dialog kind because the folder and save kinds do not record it, yet it shapes
  // the answer.
  bool multiple = false;
};

// Stops at the first bad record and passes its error on. A filter without a name or extensions is
// accepted with those parts empty.
std::expected<std::vector<FileFilter>, std::string> read_filters(const BuiltinArguments& args) {
  auto records = args.record_list("filters");
  if (!records) return std::unexpected(records.error());
  std::vector<FileFilter> filters;
  for (const auto& record : *records) {
    auto name = record.text("name");
    if (!name) return std::unexpected(name.error());
    auto extensions = record.text_list("extensions");
    if (!extensions) return std::unexpected(extensions.error());
    filters.push_back(FileFilter{std::move(*name), std::move(*extensions)});
  }
  return filters;
}

// The optional `buttons` {yes, no, cancel} of a message: the labels of a question's three buttons
// ("Yes", "No" and "Cancel" where a label is left out).
std::expected<std::optional<QuestionDialogOptions>, std::string> read_buttons(const nlohmann::json& json) {
  // The object and key tests must come first, since indexing a const JSON value by a key it lacks
  // is undefined. Arguments that are null, or have no buttons, mean a plain message.
  if (!json.is_object() || !json.contains("buttons") || json["buttons"].is_null()) return std::nullopt;
  const nlohmann::json& buttons = json["buttons"];
  if (!buttons.is_object())
    return std::unexpected(std::string("invalid args `buttons` for dialog.message: expected an object"));
  QuestionDialogOptions question;
  // Each key is paired with the field it fills, in the same order as the fallbacks, because one
  // index walks both arrays.
  const std::pair<const char*, std::string*> labels[] = {
      {"yes", &question.yes_label}, {"no", &question.no_label}, {"cancel", &question.cancel_label}};
  const char* fallbacks[] = {"Yes", "No", "Cancel"};
  for (std::size_t index = 0; index < 3; ++index) {
    const auto& [key, target] = labels[index];
    const auto found = buttons.find(key);
    // An empty label counts as left out: {"yes": "Save", "no": ""} gives "Save", "No" and
    // "Cancel".
    if (found == buttons.end() || found->is_null()) {
      *target = fallbacks[index];
    } else if (found->is_string() && !found->get_ref<const std::string&>().empty()) {
      *target = found->get<std::string>();
    } else if (found->is_string()) {
      *target = fallbacks[index];
    } else {
      return std::unexpected(fmt::format("invalid args `buttons.{}` for dialog.message: expected a string", key));
    }
  }
  return question;
}

std::expected<DialogRequest, std::string> read_dialog_request(const std::string& operation,
                                                              const nlohmann::json& json) {
  auto args = BuiltinArguments::read(json, "dialog." + operation);
  if (!args) return std::unexpected(args.error());
  DialogRequest request;
  auto title = args->text("title");
  if (!title) return std::unexpected(title.error());
  if (operation == "message") {
    auto message = args->text("message");
    auto ok_label = args->text("okLabel");
    auto kind = args->text("kind");
    // All three reads are done before this check, so with several bad options the error reported
    // is the first in this order.
    for (const auto* read : {&message, &ok_label, &kind}) {
      if (!*read) return std::unexpected(read->error());
    }
    request.message.title = std::move(*title);
    request.message.message = std::move(*message);
    request.message.ok_label = std::move(*ok_label);
    // A kind other than "error" or "warning", including a missing one, gives info.
    request.message.kind = *kind == "error"     ? MessageKind::error
                           : *kind == "warning" ? MessageKind::warning
                                                : MessageKind::info;
    // Takes the raw JSON because BuiltinArguments has no getter for a single nested object.
    auto buttons = read_buttons(json);
    if (!buttons) return std::unexpected(buttons.error());
    // The outer result carries a failure and the inner optional carries absence, so both need a
    // test.
    if (*buttons) {
      request.asks = true;
      request.question = std::move(**buttons);
      // Copied from request.message, as the local title and message were moved from above.
      request.question.kind = request.message.kind;
      request.question.title = request.message.title;
      request.question.message = request.message.message;
    }
    return request;
  }
  // Open and save share this decoding, so a `directory` that is not a boolean is refused for save
  // too, although save ignores its value.
  auto filters = read_filters(*args);
  if (!filters) return std::unexpected(filters.error());
  auto default_path = args->text("defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  auto multiple = args->flag("multiple");
  if (!multiple) return std::unexpected(multiple.error());
  auto directory = args->flag("directory");
  if (!directory) return std::unexpected(directory.error());
  request.file.title = std::move(*title);
  request.file.filters = std::move(*filters);
  if (!default_path->empty()) request.file.default_path = *default_path;
  request.multiple = *multiple;
  // Save wins over `directory`, and `directory` wins over `multiple`: with both flags true, open
  // gives a folder dialog.
  if (operation == "save")
    request.file.kind = FileDialogKind::save_file;
  else if (*directory)
    request.file.kind = FileDialogKind::open_folder;
  else
    request.file.kind = *multiple ? FileDialogKind::open_files : FileDialogKind::open_file;
  return request;
}

}  // namespace

void answer_dialog_builtin(WebKitURISchemeRequest* request, GtkWindow* parent, const std::string& operation,
                           const nlohmann::json& args, const std::string& origin) {
  // Checked first because the decoder treats a name other than message and save as open.
  if (operation != "message" && operation != "open" && operation != "save") {
    finish_text(request, 404, fmt::format("dialog.{} is not available", operation), origin);
    return;
  }
  auto decoded = read_dialog_request(operation, args);
  if (!decoded) {
    finish_text(request, 400, decoded.error(), origin);
    return;
  }
  // The dialog answers through a callback, so the request needs its own reference until then. Each
  // callback below drops it once; a new path that starts a dialog must do the same.
  g_object_ref(request);
  // Must come before the message test: a question is also a "message" operation and would
  // otherwise open without its three buttons.
  if (decoded->asks) {
    begin_question_dialog(parent, decoded->question, [request, origin](std::string answer) {
      finish_json(request, answer, origin);
      g_object_unref(request);
    });
    return;
  }
  if (operation == "message") {
    begin_message_dialog(parent, decoded->message, [request, origin] {
      // A plain message has no choice to report, so the page gets null once it is closed.
      finish_json(request, nullptr, origin);
      g_object_unref(request);
    });
    return;
  }
  begin_file_dialog(parent, decoded->file, [request, origin, multiple = decoded->multiple](FileDialogResult result) {
    nlohmann::json answer = nullptr;
    // The flag alone sets the shape: with multiple true, one chosen path is answered as an array
    // of one, otherwise as a bare string. No result leaves the answer null in both cases.
    if (result && multiple) {
      answer = nlohmann::json::array();
      for (const auto& path : *result) answer.push_back(path.string());
    } else if (result) {
      // Relies on a present result holding at least one path, since front() of an empty list is
      // undefined.
      answer = result->front().string();
    }
    finish_json(request, answer, origin);
    g_object_unref(request);
  });
}

}  // namespace korvel::platform
