#include "platform/shell/web_view_settings.h"

#include <webkit2/webkit2.h>

#include <cstdlib>

namespace korvel::platform {

WebKitSettings* make_web_view_settings(WebViewRole role) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  if (role == WebViewRole::window) {
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  }
  if (std::getenv("KORVEL_WEB_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  return settings;
}

}  // namespace korvel::platform
