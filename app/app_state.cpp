/*
 * Sets up the state shared across the editor and carries project files from the system to the
 * page. URLs are filtered into plain paths, and paths can wait in a queue behind a mutex until
 * they are taken in one go.
 */
#include "app/app_state.h"

#include "camera/luna_states.h"
#include "platform/system/text.h"
#include "project/ai_gen_library_state.h"
#include "project/project_file_state.h"
#include "project/project_paths.h"
#include "project/render_service.h"

#include <glib.h>

#include <string>

namespace korvel::app {

std::expected<void, std::string> register_managed_states(ManagedStates& states) {
  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. The first failure ends the loop, with the earlier states left registered.
  for (auto step : {
           +[](ManagedStates& s) { return s.manage<project::ProjectFileState>("ProjectFileState"); },
           +[](ManagedStates& s) { return s.manage<project::RenderServiceState>("RenderServiceState"); },
           +[](ManagedStates& s) { return s.manage<project::AiGenLibraryState>("AiGenLibraryState"); },
           +[](ManagedStates& s) { return s.manage<camera::LunaPreviewStreamState>("LunaPreviewStreamState"); },
           +[](ManagedStates& s) { return s.manage<camera::LunaThumbnailState>("LunaThumbnailState"); },
       }) {
    if (auto done = step(states); !done) return done;
  }
  return {};
}

void AppProcessState::append_pending_project_open_files(const std::vector<std::string>& paths) {
  std::lock_guard lock(pending_mutex_);
  pending_project_open_files_.insert(pending_project_open_files_.end(), paths.begin(), paths.end());
}

std::vector<std::string> AppProcessState::take_pending_project_open_files() {
  std::lock_guard lock(pending_mutex_);
  // Reading and emptying happen under one lock, so a path added meanwhile is neither lost nor
  // taken twice.
  return std::exchange(pending_project_open_files_, {});
}

AppProcessState& process_state() {
  static AppProcessState state;
  return state;
}

std::vector<std::string> project_file_paths_from_urls(const std::vector<std::string>& urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    // The path stays escaped here and is decoded below, so that escapes which are not UTF-8 keep
    // the file (with U+FFFD) instead of failing the whole URL.
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr);
    // A URL that does not parse is skipped; the others still count.
    if (!uri) continue;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* encoded_path = g_uri_get_path(uri);
    const std::string path = encoded_path ? platform::percent_decode_lossy(encoded_path) : std::string();
    // An encoded path /a/b%20c.json has become /a/b c.json by now. A decoded %00 is refused, since
    // C calls would end the path there.
    const bool local = scheme && g_ascii_strcasecmp(scheme, "file") == 0 &&
                       (!host || host[0] == '\0' || g_ascii_strcasecmp(host, "localhost") == 0) &&
                       path.starts_with('/') && path.find('\0') == std::string::npos;
    if (local && project::is_project_file_path(path)) paths.push_back(path);
    g_uri_unref(uri);
  }
  return paths;
}

}  // namespace korvel::app
