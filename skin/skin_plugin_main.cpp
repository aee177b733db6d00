// The skin effect as an exec effect plug-in (`korvel.skin.brisktrim`): `--manifest` prints its
// plugin.json, made from the skin settings' schema (a number becomes a slider, a choice a popup, a
// switch a checkbox, the skin colour a colour field); `--serve` answers frame requests over the
// plug-in pipe by retouching the first frame through the skin engine's entry.
#include "platform/image/image.h"
#include "skin/skin_entry.h"
#include "skin/skin_settings.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kPluginId = "korvel.skin.brisktrim";

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

nlohmann::json manifest() {
  nlohmann::json groups = nlohmann::json::array();
  nlohmann::json params = nlohmann::json::array();
  for (const kvskin::SettingRow& row : kvskin::SkinSettingsSchema) {
    const std::string group(row.group);
    // Groups keep the order in which the schema first mentions them, each listed once.
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    nlohmann::json param{{"key", std::string(row.key)}, {"label", std::string(row.label)}, {"group", group}};
    switch (row.kind) {
      case kvskin::SettingKind::number:
        param["type"] = "slider";
        param["min"] = row.min;
        param["max"] = row.max;
        param["default"] = row.def;
        break;
      case kvskin::SettingKind::select:
        param["type"] = "popup";
        param["options"] = split(row.options, '|');
        // The default goes out as a whole number, not as the option's text.
        param["default"] = static_cast<int>(row.def);
        break;
      case kvskin::SettingKind::boolean:
        param["type"] = "checkbox";
        param["default"] = row.def != 0;
        break;
      case kvskin::SettingKind::colour: {
        param["type"] = "color";
        nlohmann::json colour = nlohmann::json::array();
        // For a colour row, `options` holds the default colour as comma-separated whole numbers:
        // "200,150,120" becomes [200, 150, 120]. A part that does not start with a number makes
        // std::stoi throw.
        for (const auto& part : split(row.options, ',')) colour.push_back(std::stoi(part));
        param["default"] = colour;
        break;
      }
    }
    params.push_back(std::move(param));
  }
  return {{"schema", 1},
          {"id", kPluginId},
          {"name", "磨皮"},
          {"version", "1.0.0"},
          {"vendor", "柯維迅裁"},
          {"kind", "video-effect"},
          {"exec", "korvel-skin-brisktrim"},
          {"groups", groups},
          {"params", params},
          {"protocol", {{"magic", "BTFX"}, {"serve", "--serve"}, {"pixelFormat", "bgra8-straight"}}}};
}

// Fills the whole buffer from standard input, since a pipe may deliver a large frame in many short
// reads. False means the input ended or failed before `count` bytes came; a count of 0 succeeds
// without reading.
bool read_all(void* data, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = ::read(0, bytes + done, count - done);
    // A signal interrupted the call before any byte moved, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The counterpart of read_all on standard output: a short write continues from where it stopped.
bool write_all(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = ::write(1, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads a little-endian number: bytes 80 07 00 00 (hex) give 0x780, or 1920. The top byte is
// widened to unsigned first, so a value of 128 or more is not shifted into the sign bit of an int.
std::uint32_t u32(const std::uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24; }

// Sends one reply: the magic, four 32-bit fields in the host's byte order, the info text, then
// width × height × 4 pixel bytes unless `pixels` is null. The text length in the fourth field
// tells the reader where the pixels begin.
bool respond(std::uint32_t status, std::uint32_t width, std::uint32_t height, const std::string& info,
             const std::uint8_t* pixels) {
  const std::array<std::uint32_t, 4> fields{status, width, height, static_cast<std::uint32_t>(info.size())};
  return write_all("BTFX", 4) && write_all(fields.data(), sizeof fields) && write_all(info.data(), info.size()) &&
         (pixels == nullptr || write_all(pixels, std::size_t{width} * height * 4));
}

// Straight 8-bit pixels (red first or blue first) to the engine's premultiplied picture and back.
std::expected<korvel::platform::Image, std::string> to_image(const std::uint8_t* pixels, int width, int height,
                                                             bool blue_first) {
  auto image = korvel::platform::Image::create_unset(width, height);
  if (!image) return image;
  for (int y = 0; y < height; ++y) {
    korvel::platform::Rgba* row = image->row(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = pixels + (std::size_t(y) * width + x) * 4;
      const float a = p[3] / 255.0f;
      const float r = (blue_first ? p[2] : p[0]) / 255.0f, b = (blue_first ? p[0] : p[2]) / 255.0f;
      // Colour is scaled by coverage: red 255 at alpha 128 is stored as about 0.502 in both
      // channels.
      row[x] = {r * a, p[1] / 255.0f * a, b * a, a};
    }
  }
  return image;
}

// Clamps before rounding, so out-of-range results saturate instead of wrapping; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t channel(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

void from_image(const korvel::platform::Image& image, std::uint8_t* pixels, bool blue_first) {
  for (int y = 0; y < image.height(); ++y) {
    const korvel::platform::Rgba* row = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
      std::uint8_t* p = pixels + (std::size_t(y) * image.width() + x) * 4;
      const auto& c = row[x];
      const float a = std::clamp(c.a, 0.0f, 1.0f);
      // A fully clear pixel has no colour to recover, so the factor 0 writes black and avoids a
      // division by zero.
      const float unpremultiply = a > 0 ? 1.0f / a : 0.0f;
      p[blue_first ? 2 : 0] = channel(c.r * unpremultiply);
      p[1] = channel(c.g * unpremultiply);
      p[blue_first ? 0 : 2] = channel(c.b * unpremultiply);
      p[3] = channel(a);
    }
  }
}

// Handles requests one at a time until the input ends (exit code 0) or a header is unacceptable
// (1). A request is a 24-byte header, the parameter text, then the frames; a failed reply also
// ends the loop with 0.
int serve() {
  for (;;) {
    std::array<std::uint8_t, 24> header{};
    if (!read_all(header.data(), header.size())) return 0;
    if (std::memcmp(header.data(), "BTFX", 4) != 0) return 1;  // out of step: nothing sensible follows
    const std::uint32_t width = u32(&header[4]), height = u32(&header[8]), frames = u32(&header[12]);
    const std::uint32_t frame_index = u32(&header[16]);
    std::string params_text(u32(&header[20]), '\0');
    if (!read_all(params_text.data(), params_text.size())) return 0;
    const std::size_t frame_bytes = std::size_t{width} * height * 4;
    // Such a header ends the process without a reply. The upper limit is wider than the engine's
    // 8192, so a picture 10000 pixels wide passes here, is refused by the engine and gets an error
    // reply.
    if (width < 16 || height < 16 || width > 16384 || height > 16384 || frames < 1 || frames > 5) return 1;
    std::vector<std::uint8_t> pixels(frame_bytes * frames);
    // All frames are read, although only the first is retouched, so that the next header starts at
    // the right byte.
    if (!read_all(pixels.data(), pixels.size())) return 0;

    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so becomes the empty one, meaning default settings.
    nlohmann::json params = nlohmann::json::parse(params_text, nullptr, false);
    if (!params.is_object()) params = nlohmann::json::object();
    // The byte order concerns only this pipe, so the key is removed before the engine sees the
    // parameters. Without the key, blue comes first.
    const bool blue_first = params.value("_pixelOrder", std::string("bgra")) != "rgba";
    params.erase("_pixelOrder");
    auto image = to_image(pixels.data(), static_cast<int>(width), static_cast<int>(height), blue_first);
    if (!image) {
      // A failed frame is answered with status 1 and the reason, without pixels, and the loop goes
      // on to the next request.
      if (!respond(1, width, height, image.error(), nullptr)) return 0;
      continue;
    }
    // The last argument, 1, has the engine retouch the values as they are, without converting from
    // linear and back.
    auto retouched = KVSkinApplyImage(*image, params, static_cast<std::int32_t>(frame_index), 1);
    if (!retouched) {
      if (!respond(1, width, height, retouched.error(), nullptr)) return 0;
      continue;
    }
    // The result overwrites the first frame in the request buffer, and respond sends just that one
    // frame's bytes.
    from_image(*retouched, pixels.data(), blue_first);
    if (!respond(0, width, height, "", pixels.data())) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--manifest") == 0) {
    const std::string text = manifest().dump(2) + "\n";
    std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
    if (out == nullptr) return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Closing flushes buffered data, so a write error such as a full disk may show up only here.
    if (argc == 3 && std::fclose(out) != 0) return 1;
    return written ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) return serve();
  std::fputs("usage: korvel-skin-brisktrim --serve | --manifest [file]\n", stderr);
  return 2;
}
