/*
 * Turns a plug-in folder into a compiled effect, or into a list of messages saying why it cannot
 * be one. Loading reads the manifest, has it checked field by field, joins the accepted parameters
 * with the shader source and compiles the two together; the plug-in object carries the outcome of
 * whichever step was last. Checking gathers problems instead of stopping at the first, so an
 * author sees them together. Validation is the same load with its outcome written as JSON. The
 * small value readers for numbers, colours, points and options decide what a manifest value may
 * look like.
 */
#include "engine/effect_plugin.h"

#include "engine/effect_prelude.h"
#include "engine/engine_context.h"
#include "engine/transition_plugins.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_set>

namespace korvel::engine {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace effect_values;

namespace {

constexpr const char* kUnreadableManifest = "effect.json 讀不到，或不是合法的 JSON。";

// Matching is exact and case-sensitive; the whole "kvtx" prefix is refused separately in
// checkManifest. The set is built on first use, which the language makes thread-safe for a local
// static.
const std::unordered_set<std::string>& reserved_keys() {
  static const std::unordered_set<std::string> keys = {
      "time",     "ratio",         "pixelSize",   "PI",         "EFFECT",     "getColor",  "toLinear",  "toDisplay",
      "luma",     "unpremultiply", "premultiply", "wheelColor", "lutColor",   "KVTX_ARGS", "KVTX_PASS", "uv",
      "float",    "float2",        "float3",      "float4",     "half",       "half2",     "half3",     "half4",
      "int",      "uint",          "bool",        "true",       "false",      "return",    "if",        "else",
      "for",      "while",         "do",          "switch",     "case",       "break",     "continue",  "const",
      "constant", "device",        "thread",      "kernel",     "sampler",    "texture2d", "inline",    "static",
      "struct",   "min",           "max",         "mix",        "clamp",      "pow",       "exp",       "exp2",
      "log",      "log2",          "sin",         "cos",        "tan",        "abs",       "fabs",      "fract",
      "floor",    "ceil",          "round",       "step",       "smoothstep", "dot",       "cross",     "length",
      "distance", "normalize",     "select",      "sign",       "sqrt",       "saturate",  "fmod",      "atan",
      "atan2"};
  return keys;
}

// The text without ASCII white space at either end, as a text of its own.
std::string trim(std::string_view s) { return std::string(platform::trim_ascii(s)); }

// "%@" of a value: texts as they are, numbers in their shortest form.
std::string value_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Whole numbers lose their fraction, so 2.0 reads "2" while 2.5 stays "2.5". The bound of 1e15
    // keeps the cast within the range of long long.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
      return fmt::format("{}", static_cast<long long>(d));
    return fmt::format("{}", d);
  }
  return v.dump();
}

// Six significant digits at most: 0.12345678 reads "0.123457".
std::string g(double v) { return fmt::format("{:g}", v); }

bool is_string_array_of_two(const json& v) {
  return v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_string();
}

bool is_colour_pair(const json& v) {
  return v.is_array() && v.size() == 2 && hexColor(v[0]).has_value() && hexColor(v[1]).has_value();
}

// "amount" is required and the other fields are optional. Each lookup follows a contains test
// because operator[] on a const object must not be given a missing key. Whether the named old keys
// exist is not examined.
bool wheel_from_ok(const json& from) {
  if (!from.is_object()) return false;
  if (!from.contains("amount") || !from["amount"].is_string()) return false;
  if (from.contains("hue") && !from["hue"].is_string()) return false;
  if (from.contains("amountMax") && !(isNumber(from["amountMax"]) && from["amountMax"].get<double>() > 0)) return false;
  if (from.contains("hueDefault") && !isNumber(from["hueDefault"])) return false;
  return true;
}

// At least one axis has to be named; a range, if given, must be above 0.
bool pad_from_ok(const json& from) {
  if (!from.is_object()) return false;
  const bool has_x = from.contains("x");
  const bool has_y = from.contains("y");
  if (!has_x && !has_y) return false;
  if (has_x && !from["x"].is_string()) return false;
  if (has_y && !from["y"].is_string()) return false;
  if (from.contains("range") && !(isNumber(from["range"]) && from["range"].get<double>() > 0)) return false;
  return true;
}

// The small tolerance lets points on the border pass despite rounding. For a wheel it applies to
// the squared radius: [0.8, 0.8] sums to 1.28 and is refused, though the same point is fine for a
// pad, which is judged per axis.
bool point_in_range(const std::string& type, const std::array<double, 2>& p) {
  constexpr double tolerance = 1.000001;
  if (type == "wheel") return p[0] * p[0] + p[1] * p[1] <= tolerance;
  return std::abs(p[0]) <= tolerance && std::abs(p[1]) <= tolerance;
}

// A plug-in file's text: only a regular file, and only up to `most` bytes, so that a named pipe or
// a link to a device can neither block the reader nor fill the memory.
std::optional<std::string> read_text_file(const fs::path& path, std::uintmax_t most) {
  auto text = platform::read_regular_file(path, most);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// "%@" placeholders of a format filled in order.
std::string fill(std::string_view format, std::initializer_list<std::string> values) {
  std::string out;
  auto it = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Once the values run out, further placeholders stay in the text as written. Inserted values
    // are not scanned again, so a key that itself contains "%@" cannot use up the next value.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' && it != values.end()) {
      out += *it++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

// Seconds on a monotonic clock, so changes to the system time do not disturb intervals. The
// starting point is arbitrary: only differences mean something, and the value cannot be compared
// with a file's modification time.
double effect_clock_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace effect_values {

bool isNumber(const json& value) { return value.is_number(); }

// The "#" is optional and white space around the text is ignored: " #ff8000 " gives {255, 128, 0}.
// Short forms such as "#fff" are refused.
std::optional<std::array<int, 3>> hexColor(const json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string text = trim(value.get<std::string>());
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  if (text.size() != 6) return std::nullopt;
  for (char c : text) {
    // With six hexadecimal digits assured here, the conversion below cannot throw. The cast is
    // needed because isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::array<int, 3> out{};
  for (int i = 0; i < 3; ++i) out[i] = std::stoi(text.substr(i * 2, 2), nullptr, 16);
  return out;
}

// Takes a point either as an array of two numbers or as a text with exactly one comma, so [0.5,
// -1] and "0.5, -1" give the same pair.
std::optional<std::array<double, 2>> pairValue(const json& value) {
  if (value.is_array()) {
    if (value.size() != 2 || !isNumber(value[0]) || !isNumber(value[1])) return std::nullopt;
    const double x = value[0].get<double>();
    const double y = value[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return std::array<double, 2>{x, y};
  }
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  const auto comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
  std::array<double, 2> out{};
  const std::string parts[2] = {trim(std::string_view(text).substr(0, comma)),
                                trim(std::string_view(text).substr(comma + 1))};
  for (int i = 0; i < 2; ++i) {
    const auto number = decimalText(parts[i]);
    // decimalText answers infinity for a text such as "1e999", which is no usable coordinate.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    out[i] = *number;
  }
  return out;
}

// Options without a text value are left out, so the result can be shorter than the input;
// checkManifest compares the two lengths to find such entries.
std::vector<std::string> optionValues(const json& options) {
  std::vector<std::string> out;
  if (!options.is_array()) return out;
  for (const json& option : options) {
    if (option.is_object() && option.contains("value") && option["value"].is_string()) {
      out.push_back(option["value"].get<std::string>());
    }
  }
  return out;
}

bool matches(const json& value, bool (*whole)(std::string_view) noexcept) {
  // The type test must come first, since get_ref throws when the value is not a string.
  return value.is_string() && whole(value.get_ref<const std::string&>());
}

// The whole text must be a decimal number: "+1.5", ".5", "5." and "1e3" pass, while "", ".", "1e",
// " 1" and "inf" give nothing. The scan settles the grammar, including words such as "inf" that
// from_chars would take, and from_chars then supplies the value independently of the locale.
std::optional<double> decimalText(std::string_view text) {
  // Scanned by hand, digit by digit, so that a text of any length costs no more than one pass.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t n = text.size();
  std::size_t i = 0;
  const bool negative = n > 0 && text[0] == '-';
  if (n > 0 && (text[0] == '+' || text[0] == '-')) ++i;
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  while (i < n && digit(text[i])) ++i, ++digits;
  const std::size_t point = i;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool exponent_negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == n || !digit(text[i])) return std::nullopt;
    // Capping at 1e9 keeps an exponent of any length from overflowing; it is already far beyond
    // what a double can hold.
    for (; i < n && digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
    if (exponent_negative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;
  // from_chars accepts a leading minus but not a plus, so the plus is cut off. Reading the first
  // character is fine because at least one digit was found.
  const std::string_view number = text.substr(text[0] == '+' ? 1 : 0);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc() && end == number.data() + number.size()) return value;
  if (error != std::errc::result_out_of_range) return std::nullopt;
  // Too large or too small for a double: infinity or zero of the text's sign. The first non-zero
  // digit's place (its power of ten) tells which.
  long long place = 0;
  bool found = false;
  for (std::size_t k = mantissa; k < mantissa_end && !found; ++k) {
    if (k == point) continue;
    if (text[k] != '0') {
      // Gives the power of ten of the first non-zero digit: in "1234e400" it is 3, and 3 + 400 is
      // above 0, hence infinity. In "0.001e-400" it is -3, and -403 leads to zero. Without a point
      // in the text, the point counts as standing after the last digit.
      place = k < point ? static_cast<long long>(point - k) - 1 : -static_cast<long long>(k - point);
      found = true;
    }
  }
  const double magnitude = found && place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

}  // namespace effect_values

// Appends one message per problem and returns the parameters that have a usable, unique key and a
// known type. A parameter with, say, a bad default is both reported and returned, so the caller
// must go by the messages, not by the result. A manifest that is no object is checked as an empty
// one.
json checkManifest(const json& manifest, const std::string& folder, std::vector<std::string>& messages) {
  const json empty = json::object();
  const json& m = manifest.is_object() ? manifest : empty;
  // Answers null both for a missing key and for a holder that is no object, so nested lookups need
  // no test of their own. The pointer refers into the given JSON and is valid only as long as that
  // is.
  auto get = [](const json& object, const char* key) -> const json* {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  };

  const json* id = get(m, "id");
  if (!id || !matches(*id, is_plugin_id)) messages.emplace_back("id 只能用英數字、點、底線、連字號，最長 64 字。");
  const json* name = get(m, "name");
  if (!name || !name->is_string() || name->get<std::string>().empty()) messages.emplace_back("缺少 name。");
  const json* version = get(m, "version");
  if (!version || !isNumber(*version)) messages.emplace_back("version 必須是數字。");
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(folder) / kEffectSourceName, ec)) messages.emplace_back("缺少 effect.metal。");

  std::vector<std::string> groups;
  if (const json* g = get(m, "groups")) {
    if (!g->is_array()) {
      messages.emplace_back("groups 必須是陣列。");
    } else {
      for (std::size_t n = 0; n < g->size(); ++n) {
        const json& e = (*g)[n];
        const json* gname = get(e, "name");
        if (!gname || !gname->is_string() || gname->get<std::string>().empty()) {
          messages.push_back(fmt::format("groups[{}] 缺少 name。", n));
        } else {
          groups.push_back(gname->get<std::string>());
        }
      }
    }
  }

  json params = json::array();
  if (const json* p = get(m, "params")) {
    if (!p->is_array()) {
      messages.emplace_back("params 必須是陣列。");
    } else {
      params = *p;
      // Too many parameters add a message, but each one is still checked below.
      if (params.size() > 32) messages.emplace_back("params 最多 32 個。");
    }
  }

  json accepted = json::array();
  std::set<std::string> used;
  for (std::size_t n = 0; n < params.size(); ++n) {
    const json& raw = params[n];
    const json& param = raw.is_object() ? raw : empty;
    const std::string P = fmt::format("params[{}]", n);
    const json* key = get(param, "key");
    // A missing or non-text key is treated as an empty text and goes through the same key check.
    const std::string K = key && key->is_string() ? key->get<std::string>() : std::string();
    if (!matches(json(K), is_param_key)) {
      messages.push_back(fill("%@.key「%@」要英文字母開頭，只能有英數字和底線，最長 32 字。", {P, K}));
      continue;
    }
    // Lowering the key first refuses the prefix in any case, "KVTX_a" as well as "kvtxA".
    if (reserved_keys().contains(K) || platform::ascii_lower(K).starts_with("kvtx")) {
      messages.push_back(fill("%@.key「%@」是保留名稱。", {P, K}));
      continue;
    }
    if (used.contains(K)) {
      messages.push_back(fill("%@.key「%@」重複。", {P, K}));
      continue;
    }
    // The key is taken before the type is known, so a second parameter with this key counts as a
    // duplicate even if this one is later dropped for its type.
    used.insert(K);
    const json* label = get(param, "label");
    if (!label || !label->is_string() || label->get<std::string>().empty()) {
      messages.push_back(fill("%@（%@）缺少 label。", {P, K}));
    }
    // Group membership matters only when the manifest declares at least one named group.
    if (!groups.empty()) {
      const json* group = get(param, "group");
      const std::string gv = group ? value_text(*group) : std::string();
      const bool known = group && group->is_string() && std::ranges::find(groups, gv) != groups.end();
      if (!known) messages.push_back(fill("%@（%@）的 group「%@」不在 groups 裡。", {P, K, group ? gv : ""}));
    }
    const json* type = get(param, "type");
    const std::string T = type && type->is_string() ? type->get<std::string>() : std::string();
    const json* from = get(param, "from");
    if (from && T != "wheel" && T != "pad") messages.push_back(fill("%@（%@）只有 wheel、pad 可以寫 from。", {P, K}));
    const json* D = get(param, "default");

    if (T == "number" || T == "hue") {
      const json* jmin = get(param, "min");
      const json* jmax = get(param, "max");
      // A hue may leave out its limits and then runs from 0 to 360. For a number they are
      // required, and 0 and 1 merely stand in after the message: with no max, a default of 5 is
      // reported as out of range too.
      double lo = 0;
      double hi = T == "hue" ? 360 : 1;
      if (jmin && isNumber(*jmin)) {
        lo = jmin->get<double>();
      } else if (T == "number") {
        messages.push_back(fill("%@（%@）缺少 min。", {P, K}));
      }
      if (jmax && isNumber(*jmax)) {
        hi = jmax->get<double>();
      } else if (T == "number") {
        messages.push_back(fill("%@（%@）缺少 max。", {P, K}));
      }
      if (lo > hi) messages.push_back(fill("%@（%@）min 大於 max。", {P, K}));
      if (!D || !isNumber(*D)) {
        messages.push_back(fill("%@（%@）預設值必須是數字。", {P, K}));
      } else if (D->get<double>() < lo || D->get<double>() > hi) {
        messages.push_back(fill("%@（%@）預設值 %@ 超出 ", {P, K, value_text(*D)}) + g(lo) + "～" + g(hi) + "。");
      }
    } else if (T == "bool") {
      if (!D || !D->is_boolean()) messages.push_back(fill("%@（%@）預設值必須是 true 或 false。", {P, K}));
    } else if (T == "select") {
      const json* options = get(param, "options");
      const auto values = optionValues(options ? *options : json());
      const std::size_t count = options && options->is_array() ? options->size() : 0;
      // Fewer values than options means that some entry had no text value; an empty list is
      // refused as well.
      if (values.empty() || values.size() < count) {
        messages.push_back(fill("%@（%@）options 每一項都要有 value。", {P, K}));
      }
      const std::string d = D && D->is_string() ? D->get<std::string>() : std::string();
      // A missing default is looked up as an empty text and passes only if an option has that
      // value; a default of another type always fails.
      const bool found = (!D || D->is_string()) && std::ranges::find(values, d) != values.end();
      if (!found) messages.push_back(fill("%@（%@）預設值必須是 options 裡的 value。", {P, K}));
    } else if (T == "lut") {
      if (!D || !D->is_string())
        messages.push_back(fill("%@（%@）預設值要寫成檔名文字（不套 LUT 就寫 \"\"）。", {P, K}));
      // Compares with the parameters accepted so far, so the first lut passes and a third one is
      // reported twice.
      for (const json& earlier : accepted) {
        if (earlier.value("type", "") == "lut") {
          messages.push_back(fill("%@（%@）一個外掛只能有一個 lut 參數。", {P, K}));
        }
      }
    } else if (T == "color") {
      if (!D || !hexColor(*D)) messages.push_back(fill("%@（%@）預設值要寫成 \"#rrggbb\"。", {P, K}));
    } else if (T == "direction") {
      const std::string d = D && D->is_string() ? D->get<std::string>() : std::string();
      const bool ok = (!D || D->is_string()) && (d == "left" || d == "right" || d == "up" || d == "down");
      if (!ok) messages.push_back(fill("%@（%@）預設值必須是 left、right、up、down。", {P, K}));
    } else if (T == "wheel" || T == "pad") {
      const auto point = D ? pairValue(*D) : std::nullopt;
      if (!point) {
        messages.push_back(fill("%@（%@）預設值要寫成 [x, y]。", {P, K}));
      } else if (!point_in_range(T, *point)) {
        messages.push_back(fill("%@（%@）預設值 [", {P, K}) + g((*point)[0]) + ", " + g((*point)[1]) + "] 要在" +
                           (T == "wheel" ? "單位圓內（x² + y² ≤ 1）" : "每軸 -1～1") + "。");
      }
      if (T == "pad") {
        for (const char* k : {"xLabels", "yLabels"}) {
          // These display fields are optional; only a field that is present has to have the right
          // form.
          if (const json* v = get(param, k); v && !is_string_array_of_two(*v)) {
            messages.push_back(fill("%@（%@）%@ 要寫成兩個文字 [\"負的一端\", \"正的一端\"]。", {P, K, k}));
          }
        }
        for (const char* k : {"xColors", "yColors"}) {
          if (const json* v = get(param, k); v && !is_colour_pair(*v)) {
            messages.push_back(fill("%@（%@）%@ 要寫成兩個顏色 [\"#rrggbb\", \"#rrggbb\"]。", {P, K, k}));
          }
        }
        for (const char* k : {"xLabel", "yLabel"}) {
          if (const json* v = get(param, k); v && !v->is_string()) {
            messages.push_back(fill("%@（%@）%@ 要是文字。", {P, K, k}));
          }
        }
      }
      if (from && !(T == "wheel" ? wheel_from_ok(*from) : pad_from_ok(*from))) {
        messages.push_back(fill(
            "%@（%@）from 要寫成 %@。",
            {P, K,
             T == "wheel" ? "{ \"hue\": 舊色相 key, \"amount\": 舊強度 key, \"amountMax\": 數字, \"hueDefault\": 數字 }"
                          : "{ \"x\": 舊 key, \"y\": 舊 key, \"range\": 數字 }"}));
      }
    } else {
      messages.push_back(fill("%@（%@）不支援的 type「%@」。", {P, K, T}));
      // Without a known type the parameter is not accepted, so a showWhen or preset naming it is
      // reported as well.
      continue;
    }
    accepted.push_back(raw);
  }

  // A pass of its own, because showWhen may name a parameter that is declared later in the list.
  std::set<std::string> accepted_keys;
  for (const json& p : accepted) accepted_keys.insert(p["key"].get<std::string>());
  for (const json& p : accepted) {
    const std::string K = p["key"].get<std::string>();
    const json* when = get(p, "showWhen");
    if (!when) continue;
    const json* target = get(*when, "key");
    if (!when->is_object() || !target || !target->is_string()) {
      messages.push_back(fill("%@ 的 showWhen 要寫成 { \"key\": …, \"above\" 或 \"equals\": … }。", {K}));
      continue;
    }
    const std::string t = target->get<std::string>();
    // A parameter may not depend on itself; that gets the same message as an unknown key.
    if (!accepted_keys.contains(t) || t == K) {
      messages.push_back(fill("%@ 的 showWhen 指到不存在的參數「%@」。", {K, t}));
    }
    // One condition is enough, and only its presence is checked, not the type of its value.
    if (!when->contains("above") && !when->contains("equals") && !when->contains("notEquals")) {
      messages.push_back(fill("%@ 的 showWhen 需要 above、equals 或 notEquals。", {K}));
    }
  }

  if (const json* presets = get(m, "presets")) {
    if (!presets->is_array()) {
      messages.emplace_back("presets 必須是陣列。");
    } else {
      std::set<std::string> seen;
      for (std::size_t n = 0; n < presets->size(); ++n) {
        const json& preset = (*presets)[n];
        const json* pname = get(preset, "name");
        const json* values = get(preset, "values");
        if (!pname || !pname->is_string() || pname->get<std::string>().empty() || !values || !values->is_object()) {
          messages.push_back(fmt::format("presets[{}] 需要 name 跟 values。", n));
          continue;
        }
        const std::string name_text = pname->get<std::string>();
        // A repeated name is reported, yet the values of that preset are still checked.
        if (!seen.insert(name_text).second) messages.push_back(fill("presets 名稱「%@」重複。", {name_text}));
        for (const auto& [key, value] : values->items()) {
          const json* param = nullptr;
          for (const json& p : accepted) {
            if (p["key"] == key) {
              param = &p;
              break;
            }
          }
          if (!param) {
            messages.push_back(fill("presets「%@」裡的 %@ 不是參數。", {name_text, key}));
            continue;
          }
          const std::string type = param->value("type", "");
          // Only points are checked for form and range here; for other types it is enough that the
          // key exists.
          if (type != "wheel" && type != "pad") continue;
          const auto point = pairValue(value);
          if (!point) {
            messages.push_back(fill("presets「%@」裡 %@ 的值不合法。", {name_text, key}));
          } else if (!point_in_range(type, *point)) {
            messages.push_back(fill("presets「%@」裡 %@ = [", {name_text, key}) + g((*point)[0]) + ", " +
                               g((*point)[1]) + "] 超出範圍。");
          }
        }
      }
    }
  }
  return accepted;
}

// Keeps the lines with "error:", cuts what stands before the file name and drops repeats:
// "/a/effect.metal:3:5: error: x" becomes "effect.metal:3:5: error: x". If no line qualifies, the
// whole text is returned, so the reader is not left without a reason.
std::string cleanCompileError(std::string_view text) {
  std::vector<std::string> kept;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("error:") == std::string::npos) continue;
    const auto at = line.find("effect.metal:");
    std::string part = at != std::string::npos ? line.substr(at) : trim(line);
    if (std::ranges::find(kept, part) == kept.end()) kept.push_back(std::move(part));
  }
  if (kept.empty()) return std::string(text);
  std::string out;
  for (const auto& k : kept) {
    if (!out.empty()) out += '\n';
    out += k;
  }
  return out;
}

void effectLog(std::string_view text) { append_engine_log(fmt::format("effect: {}", text)); }

// Describes the manifest and the source by name, modification time to the millisecond and size, so
// that comparing two stamps shows a change. A file that cannot be examined counts as time 0 and
// size 0, which makes its appearing or vanishing visible too.
std::string folderStamp(const std::string& folder) {
  std::string out;
  for (std::string_view name : {kEffectManifestName, kEffectSourceName}) {
    struct stat st {};
    double mtime = 0;
    unsigned long long size = 0;
    if (::stat((fs::path(folder) / name).c_str(), &st) == 0) {
      mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
      size = static_cast<unsigned long long>(st.st_size);
    }
    out += fmt::format("{}:{:.3f}:{}|", name, mtime, size);
  }
  return out;
}

// Returns an object in every outcome, never null: a failed load has its error and errors set and
// no pipeline, a good one has the pipeline and its parameters.
std::shared_ptr<KVEffectPlugin> loadEffect(const std::string& folder, const std::string& source) {
  auto plugin = std::make_shared<KVEffectPlugin>();
  plugin->folder = folder;
  plugin->source = source;
  // The stamp is taken before the files are read. If one is edited during the load, a later stamp
  // differs from this one; taken afterwards, it could describe content that was never loaded.
  plugin->stamp = folderStamp(folder);
  plugin->checkedAt = effect_clock_now();
  // A folder written with a trailing separator has an empty file name, so the name is then taken
  // from its parent path: "/a/b/" gives "b".
  const std::string folder_name = fs::path(folder).filename().empty()
                                      ? fs::path(folder).parent_path().filename().string()
                                      : fs::path(folder).filename().string();

  auto fail = [&](std::string message) {
    // The list takes a copy first, because the next line moves the message away.
    plugin->errors = {message};
    plugin->error = std::move(message);
  };

  json manifest;
  if (auto text = read_text_file(fs::path(folder) / kEffectManifestName, kMostPluginManifestBytes)) {
    manifest = json::parse(*text, nullptr, false);
  }
  // A file that could not be read leaves the JSON null, and a malformed one leaves it discarded;
  // both end here, with the folder's name serving as id and name.
  if (manifest.is_discarded() || !manifest.is_object()) {
    plugin->pluginId = folder_name;
    plugin->name = folder_name;
    fail(kUnreadableManifest);
    return plugin;
  }
  // Stored before the checks so that a refused plug-in still carries its manifest, which the
  // validation report shows.
  plugin->manifest = manifest;
  plugin->pluginId =
      manifest.contains("id") && manifest["id"].is_string() ? manifest["id"].get<std::string>() : folder_name;
  plugin->name = manifest.contains("name") && manifest["name"].is_string() ? manifest["name"].get<std::string>()
                                                                           : plugin->pluginId;

  std::vector<std::string> messages;
  json accepted = checkManifest(manifest, folder, messages);
  // Any message stops the load before compiling. The texts are joined into one error first, since
  // the list is moved into the plug-in afterwards.
  if (!messages.empty()) {
    std::string joined;
    for (const auto& m : messages) joined += (joined.empty() ? "" : "；") + m;
    plugin->errors = std::move(messages);
    plugin->error = std::move(joined);
    return plugin;
  }

  // A source that cannot be read is compiled as an empty text, so the failure shows up as a
  // compile problem.
  const std::string user_source =
      read_text_file(fs::path(folder) / kEffectSourceName, kMostPluginSourceBytes).value_or("");
  // Asked before compiling so that a machine without OpenGL gets its own message; the technical
  // reason goes only to the log.
  if (auto gl = platform::gpu::available(); !gl) {
    fail("這台電腦沒有 OpenGL");
    effectLog(fmt::format("{} {}", plugin->pluginId, gl.error()));
    return plugin;
  }
  auto program = platform::gpu::compile_program(effect_program_texts(accepted, user_source));
  if (!program) {
    // Problems only in the host kernel mean the source never opened an effect function.
    const bool in_user_file = !program.error().problems.empty();
    const std::string detail = in_user_file || program.error().log.find("kvtx_effect") == std::string::npos
                                   ? cleanCompileError(program.error().log)
                                   : std::string("找不到 kernel（EFFECT 寫錯了？）");
    fail(fmt::format("effect.metal 編譯失敗：{}", detail));
    effectLog(fmt::format("{} {}", plugin->pluginId, *plugin->error));
    return plugin;
  }
  // Set only after everything has succeeded, so a present pipeline means that the manifest passed
  // and the program compiled.
  plugin->pipeline = *program;
  plugin->params = std::move(accepted);
  effectLog(fmt::format("{} {} ({})", plugin->pluginId, "compiled", folder));
  return plugin;
}

json KVEffectsValidateFolder(const std::string& folder) {
  auto plugin = loadEffect(folder, "user");
  json errors = json::array();
  for (const auto& e : plugin->errors) errors.push_back(e);
  // "ok" is the number 1 or 0, not a JSON boolean, and needs both a pipeline and an empty error
  // list.
  return json{{"ok", plugin->pipeline && plugin->errors.empty() ? 1 : 0},
              {"errors", errors},
              {"id", plugin->pluginId},
              {"manifest", plugin->manifest}};
}

// Writes compact JSON on one line. Bytes that are not valid UTF-8, as a folder name may contain,
// are replaced; the default handler would throw on them.
std::string plugin_json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace korvel::engine
