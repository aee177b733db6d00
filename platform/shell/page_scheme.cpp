/*
 * Routes a page request to a command, a page event, a shell built-in or a served page.
 * answer_page_scheme_request checks the host, then for calls the method and origin, and picks a
 * handler by path prefix. Commands and built-ins face their permission checks before the body is
 * read, so a refused call costs no body copy. Events, built-ins and pages are handled within
 * WebKit's callback, while a command keeps a reference to the request and is answered later from
 * the main loop.
 */
#include "platform/shell/page_scheme.h"

#include "platform/shell/dialog_builtins.h"
#include "platform/shell/scheme_request.h"
#include "platform/system/json_text.h"
#include "platform/system/text.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace korvel::platform {
namespace {

// A JSON request body, depth-checked before it is parsed; the failure names the subject.
std::expected<nlohmann::json, std::string> parse_body(const Bytes& body, std::string_view subject) {
  // The view borrows the bytes without copying them, so the body must stay alive and unchanged
  // until parsing returns.
  return parse_json_body(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), subject);
}

void answer_command(WebKitURISchemeRequest* request, const PageSchemeHost& host, std::string name,
                    const std::string& label) {
  const std::string& origin = host.origin;
  CommandRequest call;
  call.name = std::move(name);
  call.headers = read_request_headers(request);
  call.window_label = label;
  // Only the name, headers and label are filled in at this point; the payload is still unset, so
  // this check cannot depend on it.
  if (auto refused = host.commands->check_before_body(call)) {
    finish_text(request, 400, *refused, origin);
    return;
  }
  auto read = read_request_body(request);
  if (!read) {
    finish_text(request, 413, fmt::format("command {}: the request body is too large", call.name), origin);
    return;
  }
  Bytes body = std::move(*read);
  std::string type = call.header("content-type").value_or("");
  // A prefix match also accepts "application/json; charset=utf-8". Other types, or no type at all,
  // pass the body through as raw bytes.
  if (type.starts_with("application/json")) {
    if (body.empty()) {
      // An empty JSON body becomes {}, so a command without arguments still receives an object;
      // events and built-ins get null instead.
      call.payload = nlohmann::json::object();
    } else {
      auto parsed = parse_body(body, "the arguments are");
      if (!parsed) {
        finish_text(request, 400, fmt::format("command {}: {}", call.name, parsed.error()), origin);
        return;
      }
      call.payload = std::move(*parsed);
    }
  } else {
    call.payload = std::move(body);
  }
  // The answer comes after this callback has returned, so the request needs its own reference,
  // released in finish once the answer is sent.
  g_object_ref(request);
  CommandRegistry* commands = host.commands;
  // A failure carries its message into the answer but not its cause, so this is looked up
  // beforehand to choose between 404 for an unknown name and 400 for a command that failed.
  bool known = commands->contains(call.name);
  // Commands run from the main loop rather than inside WebKit's request callback, so a command
  // that spins a nested loop (a modal dialog) never does so inside WebKit's own dispatch.
  auto shared_call = std::make_shared<CommandRequest>(std::move(call));
  // The captures are copies, including the origin text, because the caller's locals are gone when
  // this runs. The shared pointer keeps the posted function copyable without copying the payload,
  // and lets a non-mutable lambda move the call out.
  ShellApp::post_to_main([commands, origin, request, known, shared_call] {
    commands->dispatch(std::move(*shared_call), [origin, request, known](CommandAnswer answer) {
      // Bundles the answer with all it needs, so it can run at once or be posted. It moves the
      // bytes out and drops the reference, so it must run exactly once.
      auto finish = [origin, request, known, answer = std::move(answer)]() mutable {
        if (auto* value = std::get_if<nlohmann::json>(&answer)) {
          finish_json(request, *value, origin);
        } else if (auto* bytes = std::get_if<Bytes>(&answer)) {
          finish_request(request, 200, "application/octet-stream", std::move(*bytes), origin);
        } else {
          finish_text(request, known ? 400 : 404, std::get<CommandFailure>(answer).message, origin);
        }
        g_object_unref(request);
      };
      // Answers arrive on the main thread; a reply lost at shutdown may come from elsewhere.
      if (ShellApp::on_main_thread())
        finish();
      else
        ShellApp::post_to_main(std::move(finish));
    });
  });
}

void answer_page_event(WebKitURISchemeRequest* request, const PageSchemeHost& host, const std::string& name) {
  auto read = read_request_body(request, kMaxEventBody);
  if (!read) {
    finish_text(request, 413, fmt::format("event {}: the payload is too large", name), host.origin);
    return;
  }
  Bytes body = std::move(*read);
  nlohmann::json payload = nullptr;
  if (!body.empty()) {
    auto parsed = parse_body(body, "the payload is");
    if (!parsed) {
      finish_text(request, 400, fmt::format("event {}: {}", name, parsed.error()), host.origin);
      return;
    }
    payload = std::move(*parsed);
  }
  // The page gets its null before the hook runs, so the answer confirms receipt and says nothing
  // of what listeners did with the event.
  finish_json(request, nullptr, host.origin);
  if (host.page_event) host.page_event(name, payload);
}

void answer_builtin(WebKitURISchemeRequest* request, const PageSchemeHost& host, const std::string& module,
                    const std::string& operation, const std::string& label) {
  const std::string& origin = host.origin;
  auto& check = host.config->check_builtin;
  // Without a check_builtin hook every built-in is refused with 403; access has to be granted
  // explicitly.
  auto allowed =
      check ? check(module, operation, label)
            : std::expected<void, std::string>(std::unexpected(fmt::format("{}.{} not allowed", module, operation)));
  if (!allowed) {
    finish_text(request, 403, allowed.error(), origin);
    return;
  }
  auto read = read_request_body(request, kMaxEventBody);
  if (!read) {
    finish_text(request, 413, fmt::format("{}.{}: the arguments are too large", module, operation), origin);
    return;
  }
  nlohmann::json args = nullptr;
  if (!read->empty()) {
    auto parsed = parse_body(*read, "the arguments are");
    if (!parsed) {
      finish_text(request, 400, fmt::format("{}.{}: {}", module, operation, parsed.error()), origin);
      return;
    }
    args = std::move(*parsed);
  }
  // Looked up by label only now, after the body is read. A request from no known window, or a host
  // without the hook, ends here with 400.
  std::optional<BuiltinWindow> window = host.builtin_window ? host.builtin_window(label) : std::nullopt;
  if (!window) {
    finish_text(request, 400, "the calling window is gone", origin);
    return;
  }
  // From here the built-in's handler owes the request its one answer. The 404 below is reached
  // only for a module that check_builtin allowed but that has no handler here.
  if (module == "window") return answer_window_builtin(request, *window, operation, args, origin);
  if (module == "dialog") return answer_dialog_builtin(request, window->window, operation, args, origin);
  finish_text(request, 404, fmt::format("{}.{} is not available", module, operation), origin);
}

}  // namespace

void answer_page_scheme_request(WebKitURISchemeRequest* request, const PageSchemeHost& host) {
  const std::string& origin = host.origin;
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!(uri == origin || uri.starts_with(origin + "/") || uri.starts_with(origin + "?"))) {
    finish_text(request, 404, "unknown host", origin);
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  const char* method_text = webkit_uri_scheme_request_get_http_method(request);
  std::string method = method_text ? method_text : "GET";
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string label = view && host.window_label ? host.window_label(view) : std::string();

  if (path.starts_with("/ipc/") || path.starts_with("/event/") || path.starts_with("/builtin/")) {
    if (method != "POST") {
      finish_text(request, 400, "calls need POST", origin);
      return;
    }
    // Only our own pages call in; a request another origin managed to send is refused.
    auto headers = read_request_headers(request);
    // Header names arrive in lower case, so this finds the header however it was spelled.
    if (auto from = headers.find("origin"); from != headers.end() && from->second != origin) {
      finish_text(request, 403, "calls come from the program's own pages only", origin);
      return;
    }
    if (path.starts_with("/ipc/")) return answer_command(request, host, percent_decode_lossy(path.substr(5)), label);
    if (path.starts_with("/event/")) return answer_page_event(request, host, percent_decode_lossy(path.substr(7)));
    // 9 is the length of "/builtin/", as 5 and 7 above are those of "/ipc/" and "/event/". The
    // rest is split at its first slash before decoding, so in "dialog/a%2Fb" the encoded slash
    // stays part of the operation.
    std::string rest = path.substr(9);
    auto slash = rest.find('/');
    if (slash == std::string::npos) {
      finish_text(request, 404, "unknown built-in", origin);
      return;
    }
    return answer_builtin(request, host, percent_decode_lossy(rest.substr(0, slash)),
                          percent_decode_lossy(rest.substr(slash + 1)), label);
  }

  auto& serve = host.config->serve_page;
  // The path goes to the hook without percent-decoding, unlike the call names above.
  auto asset = serve ? serve(path) : std::expected<PageAsset, std::string>(std::unexpected("no pages"));
  if (!asset) {
    finish_text(request, 404, asset.error(), origin);
    return;
  }
  finish_request(request, 200, asset->content_type, Bytes(asset->body.begin(), asset->body.end()), origin);
}

}  // namespace korvel::platform
