#pragma once

typedef struct _WebKitSettings WebKitSettings;

namespace korvel::platform {

// What a view is for: the editor's windows reach the clipboard and play media without a click;
// an off-screen card view does neither.
enum class WebViewRole { window, offscreen };

// The settings of every web view the program makes, in one place: scripts on, developer tools
// off, WebGL on and compositing always accelerated (a transparent view and the titles' GPU
// drawing need both), console lines on standard output when KORVEL_WEB_CONSOLE is set. The
// caller owns the returned reference. Interface thread only.
[[nodiscard]] WebKitSettings* make_web_view_settings(WebViewRole role);

}  // namespace korvel::platform
