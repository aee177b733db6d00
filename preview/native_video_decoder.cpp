#include "preview/native_video_decoder.h"

namespace korvel::preview {

// No frame-decoder sessions exist yet, so there is nothing to stop.
void shutdown_all() {}

// The frame grabber that decodes single frames natively is not part of this build, so the pages
// keep decoding in the web view.
bool native_video_decoder_is_available() { return false; }

nlohmann::json native_video_decoder_capabilities(bool available) {
  return {
      {"available", available},
      {"platform", "linux"},
      {"decoder", available ? "FFmpeg" : "unavailable"},
      // Frames are decoded in software here.
      {"hardwareDecodePreferred", false},
      {"metalCompatibleOutput", available},
      {"directGpuPresentation", false},
      {"note",
       available ? "剪接點預先解碼會使用 FFmpeg，並驗證輸出可直接建立 OpenGL 材質；目前仍由 Program 視窗呈現預解畫格。"
                 : "這個功能目前在 Linux 上尚未提供。"},
  };
}

nlohmann::json native_video_decoder_capabilities() {
  return native_video_decoder_capabilities(native_video_decoder_is_available());
}

}  // namespace korvel::preview
