#include "platform/shell/web_view_settings.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string_view>

namespace korvel::platform {
namespace {

// A WebKit feature by its identifier (the caller unreferences it), or null.
WebKitFeature* find_feature(std::string_view identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  WebKitFeature* found = nullptr;
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (identifier == webkit_feature_get_identifier(feature)) found = webkit_feature_ref(feature);
  }
  webkit_feature_list_unref(features);
  return found;
}

}  // namespace

WebKitSettings* make_web_view_settings(WebViewRole role) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  if (role == WebViewRole::window) {
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    // The voice-over recorder records from the microphone (granted by the view's permission policy).
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // KORVEL_MOCK_CAPTURE_DEVICES=1 replaces the real inputs by WebKit's generated ones, so app
    // tests record from a microphone on machines without one.
    if (const char* mock = std::getenv("KORVEL_MOCK_CAPTURE_DEVICES"); mock && std::string_view(mock) == "1") {
      if (WebKitFeature* feature = find_feature("MockCaptureDevicesEnabled")) {
        webkit_settings_set_feature_enabled(settings, feature, TRUE);
        webkit_feature_unref(feature);
      } else {
        // This WebKit lists no such feature; its settings switch turns the generated inputs on.
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
      }
    }
  }
  if (std::getenv("KORVEL_WEB_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  return settings;
}

}  // namespace korvel::platform
