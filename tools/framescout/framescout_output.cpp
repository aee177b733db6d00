/*
 * Builds JSON text by hand, one object for each record, and writes it as a line. encode_line picks
 * the encode overload that fits the record's type; the overloads append to one string and answer
 * false at the first number that is not finite. The half-built text is then dropped, so emit
 * writes no fragment of such a record.
 */
#include "tools/framescout/framescout_output.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace korvel::framescout {
namespace {

// Appends a number in the shortest decimal form that reads back to the same double; false when
// the number is not finite (JSON has no form for it).
bool append_number(std::string& out, double value) {
  if (!std::isfinite(value)) return false;
  fmt::format_to(std::back_inserter(out), "{}", value);
  return true;
}

// Appends a JSON array, "[]" when there are no boxes. After false the text ends in the middle of
// an object, so callers must give it up.
bool append_boxes(std::string& out, const std::vector<Box>& boxes) {
  out += '[';
  bool first = true;
  for (const Box& box : boxes) {
    if (!first) out += ',';
    first = false;
    out += "{\"x\":";
    if (!append_number(out, box.x)) return false;
    out += ",\"y\":";
    if (!append_number(out, box.y)) return false;
    out += ",\"w\":";
    if (!append_number(out, box.w)) return false;
    out += ",\"h\":";
    if (!append_number(out, box.h)) return false;
    out += ",\"c\":";
    // Widening shows the float's exact value: a confidence of 0.1f is written as
    // 0.10000000149011612.
    if (!append_number(out, static_cast<double>(box.c))) return false;
    out += '}';
  }
  out += ']';
  return true;
}

bool encode(std::string& out, const InfoLine& line) {
  // In a fmt format string a doubled brace stands for one literal brace. The plain appends in the
  // sample and cut overloads are not format strings, so their braces stay single.
  fmt::format_to(std::back_inserter(out), R"({{"type":"info","width":{},"height":{},"nominalFps":)", line.width,
                 line.height);
  if (!append_number(out, static_cast<double>(line.nominal_fps))) return false;
  out += '}';
  return true;
}

bool encode(std::string& out, const SampleLine& line) {
  out += R"({"type":"sample","t":)";
  if (!append_number(out, line.t)) return false;
  out += R"(,"people":)";
  if (!append_boxes(out, line.people)) return false;
  out += R"(,"faces":)";
  if (!append_boxes(out, line.faces)) return false;
  out += R"(,"salient":)";
  if (!append_boxes(out, line.salient)) return false;
  out += '}';
  return true;
}

bool encode(std::string& out, const CutLine& line) {
  out += R"({"type":"cut","t":)";
  if (!append_number(out, line.t)) return false;
  out += R"(,"score":)";
  if (!append_number(out, line.score)) return false;
  out += '}';
  return true;
}

// The count is an integer, so no value here can be non-finite and the answer is always true.
bool encode(std::string& out, const DoneLine& line) {
  fmt::format_to(std::back_inserter(out), R"({{"type":"done","samples":{}}})", line.samples);
  return true;
}

}  // namespace

std::optional<std::string> encode_line(const Record& record) {
  std::string out;
  // The generic lambda is compiled for each type in Record, so a type added there without an
  // encode overload stops the build.
  const bool ok = std::visit([&out](const auto& line) { return encode(out, line); }, record);
  if (!ok) return std::nullopt;
  return out;
}

bool emit(std::FILE* out, const Record& record) {
  auto line = encode_line(record);
  if (!line) return false;
  *line += '\n';
  // The line feed is already part of the text, so record and line end go out in one write; the
  // flush lets a program reading a pipe see the line without waiting for the buffer to fill.
  std::fwrite(line->data(), 1, line->size(), out);
  std::fflush(out);
  return true;
}

}  // namespace korvel::framescout
