/*
 * Builds renamed copies of a font by rewriting its table directory around a new naming table. The
 * source is read whole and split into tables, the "name" table is swapped for a generated one, and
 * the file is put together again with fresh offsets and checksums. The helpers in `detail` read
 * and write big-endian numbers, the byte order of these font files. The other tables keep their
 * bytes and their order.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Small font files for tests: a shipped font with its naming table replaced, so a fixture folder
// can hold families, styles and PostScript names of the test's choosing.
namespace korvel::titles::testing {

// The tests fill this by position, so the order of the fields matters to them.
struct FixtureNames {
  std::string family;
  std::string style;
  std::string postscript_name;
  std::string traditional_chinese_family;  // added for Traditional Chinese when not empty
};

namespace detail {

// The bytes go through uint8_t because a signed char of 0x80 or more would spread its sign bit
// over the higher bytes. `at` throws past the end, so a cut-off file ends in an exception.
inline std::uint32_t read32(const std::string& data, std::size_t at) {
  return (std::uint32_t(std::uint8_t(data.at(at))) << 24) | (std::uint32_t(std::uint8_t(data.at(at + 1))) << 16) |
         (std::uint32_t(std::uint8_t(data.at(at + 2))) << 8) | std::uint32_t(std::uint8_t(data.at(at + 3)));
}
inline std::uint16_t read16(const std::string& data, std::size_t at) {
  return std::uint16_t((std::uint8_t(data.at(at)) << 8) | std::uint8_t(data.at(at + 1)));
}
inline void put16(std::string& out, std::uint32_t value) {
  out += char((value >> 8) & 0xff);
  out += char(value & 0xff);
}
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xffff);
}

// UTF-8 to UTF-16 big-endian (code points of the basic plane are enough for fixtures).
inline std::string utf16be(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = std::uint8_t(text[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    // The lead byte gives the length: "Ä" (C3 84) becomes 0x00C4, and "佛" (E4 BD 9B) becomes
    // 0x4F5B.
    if (c >= 0xe0) {
      code = ((c & 0x0f) << 12) | ((std::uint8_t(text[i + 1]) & 0x3f) << 6) | (std::uint8_t(text[i + 2]) & 0x3f);
      length = 3;
    } else if (c >= 0xc0) {
      code = ((c & 0x1f) << 6) | (std::uint8_t(text[i + 1]) & 0x3f);
      length = 2;
    }
    put16(out, code);
    i += length;
  }
  return out;
}

inline std::string naming_table(const FixtureNames& names) {
  struct Record {
    std::uint16_t language;
    std::uint16_t id;
    std::string text;
  };
  std::vector<Record> records = {{0x0409, 1, names.family},
                                 {0x0409, 2, names.style},
                                 {0x0409, 4, names.family + " " + names.style},
                                 {0x0409, 6, names.postscript_name}};
  // Naming records must be sorted by language within a platform and encoding, so 0x0404 goes in
  // front of the 0x0409 records.
  if (!names.traditional_chinese_family.empty())
    records.insert(records.begin(), {0x0404, 1, names.traditional_chinese_family});
  std::string strings;
  std::string table;
  put16(table, 0);
  put16(table, std::uint32_t(records.size()));
  // Where the strings begin: a 6-byte header and 12 bytes a record, so 54 for four records and 66
  // for five.
  put16(table, std::uint32_t(6 + 12 * records.size()));
  for (const Record& record : records) {
    const std::string encoded = utf16be(record.text);
    put16(table, 3);  // Windows platform, Unicode BMP
    put16(table, 1);
    put16(table, record.language);
    put16(table, record.id);
    put16(table, std::uint32_t(encoded.size()));
    // The offset counts from the start of the string area and must be taken before this record's
    // text is appended.
    put16(table, std::uint32_t(strings.size()));
    strings += encoded;
  }
  return table + strings;
}

// Sums the table as 32-bit words, wrapping on overflow. Zero bytes fill the last word, so 5 bytes
// are summed as 8.
inline std::uint32_t table_checksum(const std::string& table) {
  std::string padded = table;
  padded.resize((padded.size() + 3) / 4 * 4, '\0');
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < padded.size(); i += 4) sum += read32(padded, i);
  return sum;
}

}  // namespace detail

// Writes `source` (a TrueType or OpenType file) to `target` with its naming table replaced by one
// holding `names` (Windows platform, US English, plus Traditional Chinese for the family).
inline void write_renamed_font(const std::filesystem::path& source, const std::filesystem::path& target,
                               const FixtureNames& names) {
  std::ifstream in(source, std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.size() < 12) throw std::runtime_error("not a font file: " + source.string());
  const std::uint16_t count = detail::read16(font, 4);
  std::vector<std::pair<std::uint32_t, std::string>> tables;  // tag, data
  for (std::uint16_t i = 0; i < count; ++i) {
    // A directory record is 16 bytes: tag, checksum, offset, length. The old checksum is skipped
    // because all of them are computed anew.
    const std::size_t record = 12 + 16 * std::size_t(i);
    const std::uint32_t tag = detail::read32(font, record);
    const std::uint32_t offset = detail::read32(font, record + 8);
    const std::uint32_t length = detail::read32(font, record + 12);
    tables.emplace_back(tag, tag == 0x6e616d65 /* name */ ? detail::naming_table(names) : font.substr(offset, length));
  }
  // The number of tables does not change, so the 12-byte header, which holds that count, can be
  // copied as it is.
  std::string out = font.substr(0, 12);
  std::uint32_t offset = 12 + 16 * std::uint32_t(count);
  for (const auto& [tag, data] : tables) {
    detail::put32(out, tag);
    detail::put32(out, detail::table_checksum(data));
    detail::put32(out, offset);
    detail::put32(out, std::uint32_t(data.size()));
    // Offsets advance by the padded size while the directory states the true size: a 5-byte table
    // is listed as 5, and the next one starts 8 further on.
    offset += std::uint32_t((data.size() + 3) / 4 * 4);
  }
  // Must follow the order of the directory loop, or the offsets point at the wrong data. Header
  // and directory together are a multiple of four, so padding the whole output pads the table just
  // added.
  for (const auto& [tag, data] : tables) {
    out += data;
    out.resize((out.size() + 3) / 4 * 4, '\0');
  }
  std::ofstream(target, std::ios::binary) << out;
}

}  // namespace korvel::titles::testing
