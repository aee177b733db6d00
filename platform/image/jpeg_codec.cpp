/*
 * Decodes and encodes JPEG pictures in memory through libjpeg, turning its fatal errors into
 * returned messages. Each handle owns a heap-allocated state holding the library struct, the error
 * manager and the working buffer. Every entry into the library first sets a jump point in that
 * state, and a fatal error jumps back there with its text. After a failed or finished picture the
 * library struct is reset rather than destroyed, so a handle can process one picture after
 * another. The one-call functions make a handle, use it once and drop it.
 */
#include "platform/image/jpeg_codec.h"

// clang-format off
// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace korvel::platform {
namespace {

// libjpeg reports errors through a callback that must not return; it jumps back with the text.
struct JpegErrors {
  // Must stay the first member: libjpeg only knows the address of `manager`, and `jump_back` casts
  // that address back to the whole struct.
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

// Formats the text while the library's error details are still in place, then leaves. Returning is
// not allowed, as libjpeg would carry on in a broken state.
void jump_back(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void watch_errors(JpegErrors& errors) {
  // This call fills in every default handler, so the override has to follow it. The default
  // `error_exit` ends the process.
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
}

}  // namespace

// ---- JpegDecoder ----

struct JpegDecoder::State {
  // `info.err` points into `errors` beside it, so a State must not change address. Moving a handle
  // only moves the pointer to it.
  jpeg_decompress_struct info{};
  JpegErrors errors;
  // Set only after the library struct has been created, so the destructor does not destroy one
  // whose creation jumped out.
  bool created = false;
  std::vector<std::uint8_t> pixels;  // the picture being decoded; lives here so the jump leaves it intact
  ~State() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

JpegDecoder::JpegDecoder(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
// Moves and destructor are defined here because `State` is an incomplete type in the header, where
// unique_ptr could not delete it.
JpegDecoder::JpegDecoder(JpegDecoder&&) noexcept = default;
JpegDecoder& JpegDecoder::operator=(JpegDecoder&&) noexcept = default;
JpegDecoder::~JpegDecoder() = default;

// The pointer is valid while the state lives; a moved-from handle has no state and must not be
// asked.
jpeg_decompress_struct* JpegDecoder::get() const noexcept { return &state_->info; }

std::expected<JpegDecoder, std::string> JpegDecoder::create() {
  auto state = std::make_unique<State>();
  watch_errors(state->errors);
  // The error manager has to be attached before creation, since creation itself can report an
  // error.
  state->info.err = &state->errors.manager;
  if (setjmp(state->errors.jump) != 0) return std::unexpected(std::string(state->errors.message));
  jpeg_create_decompress(&state->info);
  state->created = true;
  return JpegDecoder(std::move(state));
}

std::expected<JpegPicture, std::string> JpegDecoder::decode(std::span<const std::uint8_t> bytes, JpegLayout layout,
                                                            int max_edge) {
  jpeg_decompress_struct& info = state_->info;
  // What the jump comes back to lives in the state on the heap; no object with a destructor is
  // made between here and the library's calls.
  state_->pixels.clear();
  if (setjmp(state_->errors.jump) != 0) {
    // Releases the memory of this picture but keeps the decompressor, so the next `decode` can
    // start afresh.
    jpeg_abort_decompress(&info);
    state_->pixels.clear();
    return std::unexpected(std::string(state_->errors.message));
  }
  // The source refers to `bytes` without copying, so they must stay alive until decoding ends.
  // Empty input raises a library error and comes back through the jump.
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header sets a default output colour space, and starting decompression fixes it, so
  // the choice belongs between the two.
  info.out_color_space = layout == JpegLayout::rgba ? JCS_EXT_RGBA : JCS_RGB;
  jpeg_start_decompress(&info);
  const JDIMENSION width = info.output_width;
  const JDIMENSION height = info.output_height;
  // A negative limit becomes 0 and rejects every picture; cast directly to the unsigned type it
  // would turn into a huge one.
  const auto longest = static_cast<JDIMENSION>(std::max(max_edge, 0));
  if (width < 1 || height < 1 || width > longest || height > longest) {
    jpeg_abort_decompress(&info);
    return std::unexpected(std::string("size out of range"));
  }
  // The enum's value is the number of bytes per pixel: an RGBA row 1920 pixels wide takes 1920 x 4
  // = 7680 bytes.
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout);
  state_->pixels.resize(stride * height);
  // The library advances `output_scanline` itself. A memory source does not pause for more data,
  // so each call delivers a row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = state_->pixels.data() + static_cast<std::size_t>(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return JpegPicture{static_cast<int>(width), static_cast<int>(height), layout, std::move(state_->pixels)};
}

// ---- JpegEncoder ----

struct JpegEncoder::State {
  jpeg_compress_struct info{};
  JpegErrors errors;
  bool created = false;
  unsigned char* buffer = nullptr;  // the library's output, malloc'd
  unsigned long size = 0;
  ~State() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

JpegEncoder::JpegEncoder(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
JpegEncoder::JpegEncoder(JpegEncoder&&) noexcept = default;
JpegEncoder& JpegEncoder::operator=(JpegEncoder&&) noexcept = default;
JpegEncoder::~JpegEncoder() = default;

jpeg_compress_struct* JpegEncoder::get() const noexcept { return &state_->info; }

std::expected<JpegEncoder, std::string> JpegEncoder::create() {
  auto state = std::make_unique<State>();
  watch_errors(state->errors);
  state->info.err = &state->errors.manager;
  if (setjmp(state->errors.jump) != 0) return std::unexpected(std::string(state->errors.message));
  jpeg_create_compress(&state->info);
  state->created = true;
  return JpegEncoder(std::move(state));
}

std::expected<std::string, std::string> JpegEncoder::encode(std::span<const std::uint8_t> rgb, int width, int height,
                                                            int quality) {
  // A longer span is accepted and its tail ignored: 640 x 480 needs at least 921600 bytes.
  if (width < 1 || height < 1 || rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return std::unexpected(std::string("the pixels do not fill the picture size"));
  }
  jpeg_compress_struct& info = state_->info;
  // The previous result is freed and reset because `jpeg_mem_dest` would otherwise take a non-null
  // buffer as space to write into. Given null and 0 it allocates its own.
  std::free(state_->buffer);
  state_->buffer = nullptr;
  state_->size = 0;
  if (setjmp(state_->errors.jump) != 0) {
    jpeg_abort_compress(&info);
    return std::unexpected(std::string(state_->errors.message));
  }
  jpeg_mem_dest(&info, &state_->buffer, &state_->size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Picks its defaults from `in_color_space`, so the input description must be set before it, and
  // the quality after it, or the defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, though the compressor only reads from it.
    auto* row = const_cast<JSAMPLE*>(rgb.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // Copies the result out; the library's buffer stays with the state until the next `encode` or
  // destruction.
  return std::string(reinterpret_cast<const char*>(state_->buffer), state_->size);
}

// ---- one-call forms ----

std::expected<JpegPicture, std::string> decode_jpeg(std::span<const std::uint8_t> bytes, JpegLayout layout,
                                                    int max_edge) {
  auto decoder = JpegDecoder::create();
  if (!decoder) return std::unexpected(decoder.error());
  return decoder->decode(bytes, layout, max_edge);
}

std::expected<std::string, std::string> encode_jpeg(std::span<const std::uint8_t> rgb, int width, int height,
                                                    int quality) {
  auto encoder = JpegEncoder::create();
  if (!encoder) return std::unexpected(encoder.error());
  return encoder->encode(rgb, width, height, quality);
}

}  // namespace korvel::platform
