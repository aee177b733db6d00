/*
 * Tests JPEG encoding and decoding in memory, through the free functions and through handles kept
 * for several pictures. Two-colour pictures made here are encoded and decoded again, and their
 * colours are checked by wide bounds because the coding is lossy. Bad input has to come back as an
 * error with text, and a decoder has to go on working after such an error and after being moved.
 */
#include "platform/image/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  // The span only borrows the string's memory. A temporary, as in `bytes_of("broken")`, lives to
  // the end of the full expression, which covers the decode call it is passed to.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A width × height picture: left half red, right half blue.
std::vector<std::uint8_t> halves(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      // Green stays at the zero the vector starts with. At width 32, columns 0 to 15 become (250,
      // 0, 5) and columns 16 to 31 become (5, 0, 250).
      p[0] = x < width / 2 ? 250 : 5;
      p[2] = x < width / 2 ? 5 : 250;
    }
  }
  return rgb;
}

TEST(JpegCodec, EncodedPicturesDecodeToTheirSizeColoursAndLayout) {
  const auto rgb = halves(32, 16);
  auto jpeg = encode_jpeg(rgb, 32, 16, 95);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
  ASSERT_GE(jpeg->size(), 4u);
  EXPECT_EQ(static_cast<std::uint8_t>((*jpeg)[0]), 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>((*jpeg)[1]), 0xD8);

  for (JpegLayout layout : {JpegLayout::rgb, JpegLayout::rgba}) {
    // The enumerator's value is used as the bytes per pixel, on which the size check and the
    // offsets below rest.
    const int channels = static_cast<int>(layout);
    SCOPED_TRACE(channels);
    auto picture = decode_jpeg(bytes_of(*jpeg), layout, 64);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 16);
    ASSERT_EQ(picture->pixels.size(), 32u * 16 * channels);
    // Row 8 at columns 4 and 28 lies far from the colour edge at column 16, where lossy blocks
    // could mix the halves.
    const std::uint8_t* left = picture->pixels.data() + (8 * 32 + 4) * channels;
    const std::uint8_t* right = picture->pixels.data() + (8 * 32 + 28) * channels;
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 50);
    EXPECT_LT(right[0], 50);
    EXPECT_GT(right[2], 200);
    if (layout == JpegLayout::rgba) {
      EXPECT_EQ(left[3], 255);
    }
  }
}

TEST(JpegCodec, BadInputFailsWithAMessage) {
  const auto rgb = halves(32, 16);
  auto jpeg = encode_jpeg(rgb, 32, 16, 90);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();

  struct Case {
    std::string name;
    std::string bytes;
    // The longest edge the decoder may accept: 64 admits the 32 × 16 picture, while 31 is one
    // short of its width.
    int max_edge;
    std::string want;  // empty: any message
  };
  const Case cases[] = {
      {"empty", "", 64, ""},
      {"not a JPEG", "plain text, not a picture", 64, ""},
      {"cut after its header", jpeg->substr(0, 20), 64, ""},
      {"an edge over the limit", *jpeg, 31, "size out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = decode_jpeg(bytes_of(c.bytes), JpegLayout::rgb, c.max_edge);
    ASSERT_FALSE(picture.has_value());
    EXPECT_FALSE(picture.error().empty());
    if (!c.want.empty()) {
      EXPECT_EQ(picture.error(), c.want);
    }
  }

  // The buffer holds 32 × 16 × 3 = 1536 bytes, and 17 rows would need 1632.
  EXPECT_FALSE(encode_jpeg(rgb, 32, 17, 90).has_value()) << "fewer pixels than the size needs";
  EXPECT_FALSE(encode_jpeg(rgb, 0, 16, 90).has_value());
}

TEST(JpegCodec, OneHandleServesSeveralPicturesAfterAFailure) {
  auto decoder = JpegDecoder::create();
  ASSERT_TRUE(decoder.has_value()) << decoder.error();
  ASSERT_NE(decoder->get(), nullptr);
  auto encoder = JpegEncoder::create();
  ASSERT_TRUE(encoder.has_value()) << encoder.error();
  auto jpeg = encoder->encode(halves(8, 8), 8, 8, 80);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();

  EXPECT_FALSE(decoder->decode(bytes_of("broken"), JpegLayout::rgb, 64).has_value());
  // The move comes after the failed decode, so the next decode checks both that the handle
  // recovered and that it survived the move.
  JpegDecoder moved = std::move(*decoder);
  auto picture = moved.decode(bytes_of(*jpeg), JpegLayout::rgb, 64);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  EXPECT_EQ(picture->width, 8);
  auto again = encoder->encode(halves(8, 8), 8, 8, 80);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *jpeg) << "the same pixels encode the same way";
}

}  // namespace
}  // namespace korvel::platform
