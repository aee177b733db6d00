/*
 * Connects four signal handlers to a web view, which decide where it navigates, what its context
 * menu offers, whether its colour chooser opens and which permissions it gets.
 * apply_web_view_policy does the connecting and gives the navigation and permission handlers a
 * Navigation each. A link leading away from the program's page goes from the navigation handler to
 * a helper process on the worker pool. A handler returns TRUE when it has dealt with the signal
 * and FALSE to leave it to WebKit.
 */
#include "platform/shell/web_view_policy.h"

#include "platform/shell/worker_pool.h"
#include "platform/system/process.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>

namespace korvel::platform {
namespace {

// Handler data, one per connection: the origin is the handler's own copy, while the pool is
// borrowed.
struct Navigation {
  std::string origin;
  WorkerPool* pool;
};

// Addresses with other schemes, such as file:, are dropped by on_decide_policy without opening
// anything.
bool is_external_link_scheme(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

// The helper may take up to its 30-second timeout, so it runs on a worker and not on the interface
// thread. The task holds its own copy of the address because it can start after the caller's
// string is gone.
void open_externally(WorkerPool& pool, const std::string& uri) {
  pool.submit([uri] {
    const char* path = std::getenv("PATH");
    std::string search = path ? path : "/usr/bin:/bin";
    ProcessSpec spec;
    spec.timeout = std::chrono::seconds(30);
    // gio needs the "open" subcommand before the address; xdg-open, tried only when gio is not
    // found, takes the address alone.
    if (auto gio = find_in_search_path("gio", search)) {
      spec.program = *gio;
      spec.args = {"open", uri};
    } else if (auto xdg = find_in_search_path("xdg-open", search)) {
      spec.program = *xdg;
      spec.args = {uri};
    } else {
      g_warning("no program to open %s", uri.c_str());
      return;
    }
    auto result = run_process(spec);
    if (!result || !result->succeeded()) g_warning("could not open %s in the browser", uri.c_str());
  });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto* navigation = static_cast<const Navigation*>(data);
  // The page's own blobs are files it offers (a link with a download name): they are saved, never
  // shown in place of the page.
  const std::string own_blobs = "blob:" + navigation->origin + "/";
  // This stage comes after the navigation itself was let through. Only a blob loaded as the main
  // frame's own document becomes a download; other responses get WebKit's default.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (!uri.starts_with(own_blobs) || !webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      return FALSE;
    }
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Let through here so that it reaches the response stage above, which saves it. A blob asking
  // for a new window goes on instead and is ignored, being neither an own page nor an external
  // link.
  if (uri.starts_with(own_blobs) && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  bool own = uri == navigation->origin || uri.starts_with(navigation->origin + "/");
  if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // Own pages that ask for a new window end here too: they are ignored, and the test of own keeps
  // them from being sent to the browser.
  webkit_policy_decision_ignore(decision);
  if (!own && is_external_link_scheme(uri)) open_externally(*navigation->pool, uri);
  return TRUE;
}

// With nothing left, no menu shows.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // The list is fetched again for each action and left right after a removal, since removing an
  // entry changes the list being walked.
  for (WebKitContextMenuAction action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                         WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
    GList* items = webkit_context_menu_get_items(menu);
    for (GList* item = items; item; item = item->next) {
      auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
      if (webkit_context_menu_item_get_stock_action(entry) == action) {
        webkit_context_menu_remove(menu, entry);
        break;
      }
    }
  }
  // Drop separators left at the ends.
  while (webkit_context_menu_get_n_items(menu) > 0 &&
         webkit_context_menu_item_is_separator(webkit_context_menu_first(menu))) {
    webkit_context_menu_remove(menu, webkit_context_menu_first(menu));
  }
  while (webkit_context_menu_get_n_items(menu) > 0 &&
         webkit_context_menu_item_is_separator(webkit_context_menu_last(menu))) {
    webkit_context_menu_remove(menu, webkit_context_menu_last(menu));
  }
  return webkit_context_menu_get_n_items(menu) == 0;
}

// Capture is granted to the program's own page only, and only for sound: the voice-over recorder
// needs the microphone and the list of inputs; a camera, the screen or any other permission is
// refused, as is any request from a page that is not ours.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const auto* navigation = static_cast<const Navigation*>(data);
  // Null until the view has an address; it is then passed as an empty page, which does not match
  // the origin.
  const char* current = webkit_web_view_get_uri(view);
  bool grant = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Screen capture counts as picture, like a camera. A request for sound and picture together is
    // refused as a whole.
    grant = capture_permitted(current ? current : "", navigation->origin,
                              webkit_user_media_permission_is_for_audio_device(media),
                              webkit_user_media_permission_is_for_video_device(media) ||
                                  webkit_user_media_permission_is_for_display_device(media));
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // This request has no sound or picture flags to read, so it is put as sound only and the
    // page's address alone decides.
    grant = capture_permitted(current ? current : "", navigation->origin, true, false);
  }
  if (grant) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// The page's colour inputs use the program's own colour panel (opened by the page through a
// command): the view's own chooser is refused before it shows anything.
gboolean on_run_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer) {
  webkit_color_chooser_request_cancel(request);
  return TRUE;
}

}  // namespace

bool capture_permitted(std::string_view page_uri, std::string_view origin, bool audio, bool picture) {
  const bool own =
      page_uri == origin || (page_uri.starts_with(origin) && page_uri.substr(origin.size()).starts_with("/"));
  return own && audio && !picture;
}

void apply_web_view_policy(WebKitWebView* view, std::string origin, WorkerPool& pool) {
  // Taken before the move below empties `origin`. Each connection deletes its own Navigation, so
  // the two cannot share one.
  const std::string origin_copy = origin;
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(&on_decide_policy), new Navigation{std::move(origin), &pool},
      +[](gpointer data, GClosure*) { delete static_cast<Navigation*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
  g_signal_connect(view, "run-color-chooser", G_CALLBACK(&on_run_color_chooser), nullptr);
  g_signal_connect_data(
      view, "permission-request", G_CALLBACK(&on_permission_request), new Navigation{origin_copy, &pool},
      +[](gpointer data, GClosure*) { delete static_cast<Navigation*>(data); }, GConnectFlags(0));
}

}  // namespace korvel::platform
