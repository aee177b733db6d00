/*
 * Writes a test picture as JPEG through the platform encoder, filling the packed RGB bytes by hand
 * and turning a failed encode or write into an exception.
 */
#include "tools/overlayforge/tests/test_support.h"

#include "platform/image/jpeg_codec.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace korvel::overlayforge::testing {

void write_band_jpeg(const std::string& path, int size) {
  // Three horizontal bands: red, green, blue from the top.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    // Integer division splits the rows in three: with size 90, row 29 gives 0, row 30 gives 1 and
    // row 89 gives 2.
    const int band = y * 3 / size;
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 3; ++c) rgb[(static_cast<std::size_t>(y) * size + x) * 3 + c] = c == band ? 255 : 0;
  }
  auto jpeg = platform::encode_jpeg(rgb, size, size, 95);
  if (!jpeg) throw std::runtime_error("cannot encode " + path + ": " + jpeg.error());
  std::ofstream out(path, std::ios::binary);
  out.write(jpeg->data(), static_cast<std::streamsize>(jpeg->size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace korvel::overlayforge::testing
