/*
 * Converts between bytes and Base64 with OpenSSL's block functions. Encoding accepts any bytes;
 * decoding first rejects what OpenSSL would tolerate, such as surrounding white space, and
 * afterwards cuts off the zero bytes that padding leaves behind.
 */
#include "platform/system/base64.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace korvel::platform {
namespace {

constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  // -1 marks characters outside the alphabet, "=" among them.
  values.fill(-1);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = std::int8_t(i);
  return values;
}();

std::int8_t value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Four characters for each started group of three bytes: 4 bytes make (4 + 2) / 3 = 2 groups, so
  // 8 characters.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  // OpenSSL takes an int length: encode in whole groups of at most 768 MiB.
  constexpr std::size_t kChunk = std::size_t{3} << 28;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < bytes.size()) {
    const std::size_t take = std::min(kChunk, bytes.size() - in);
    const int wrote =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + out),
                        reinterpret_cast<const unsigned char*>(bytes.data() + in), static_cast<int>(take));
    in += take;
    // The count leaves out the closing zero byte that EVP_EncodeBlock also writes. The next chunk
    // overwrites it, and the last one falls on the string's own terminator.
    out += static_cast<std::size_t>(wrote);
  }
  return text;
}

std::optional<std::string> base64_decode_canonical(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  // Only the last two characters may be padding; an earlier "=" stays in the body and fails the
  // table lookup.
  const std::size_t body = text.size() - padding;
  for (std::size_t i = 0; i < body; ++i) {
    if (value_of(text[i]) < 0) return std::nullopt;
  }
  // The bits after the last whole byte must be zero, or two texts would spell one byte string.
  if (padding == 1 && (value_of(text[body - 1]) & 0x03) != 0) return std::nullopt;
  // Here the last character holds two data bits and four spare ones: "QQ==" passes because Q is
  // 16, "QR==" fails because R is 17.
  if (padding == 2 && (value_of(text[body - 1]) & 0x0f) != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  constexpr std::size_t kChunk = std::size_t{4} << 28;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < text.size()) {
    const std::size_t take = std::min(kChunk, text.size() - in);
    const int wrote = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data() + out),
                                      reinterpret_cast<const unsigned char*>(text.data() + in), static_cast<int>(take));
    if (wrote < 0) return std::nullopt;
    in += take;
    out += static_cast<std::size_t>(wrote);
  }
  // OpenSSL decodes padding as zero bytes: "QQ==" yields three bytes, of which one is kept.
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace korvel::platform
