#include "update/report_masking.h"

#include "platform/system/text.h"

#include <array>
#include <cstddef>
#include <optional>

namespace korvel::update {
namespace {

constexpr std::size_t kShortestKnownSecret = 8;

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_word(char c) { return is_alnum(c) || c == '_'; }
bool is_word_or_dash(char c) { return is_word(c) || c == '-'; }
bool is_key_char(char c) { return is_word_or_dash(c) || c == '.'; }
bool is_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char c) { return c == ' ' || c == '\t'; }
// Characters of a credential after "Bearer " (the token68 form of HTTP).
bool is_token_char(char c) {
  return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}
// Where an unquoted value ends.
bool ends_value(char c) {
  static constexpr std::string_view kEnds = " \t\r\n&,;\"'()[]{}<>\\";
  return kEnds.find(c) != std::string_view::npos;
}

// A match at one position: the bytes kept as they are, then the masked bytes up to `end`.
struct Match {
  std::size_t keep;
  std::size_t end;
};

std::size_t run(std::string_view text, std::size_t at, bool (*in)(char)) {
  while (at < text.size() && in(text[at])) ++at;
  return at;
}

// Whether a key (lower case, "-" and "." read as "_") names a secret; header keys whose whole
// value is a credential are told apart.
enum class KeyKind { none, value, header };
KeyKind key_kind(std::string_view raw) {
  std::string key = platform::ascii_lower(raw);
  for (char& c : key) {
    if (c == '-' || c == '.') c = '_';
  }
  for (std::string_view header : {"authorization", "proxy_authorization", "cookie", "set_cookie"})
    if (key == header) return KeyKind::header;
  for (std::string_view exact : {"pwd", "passphrase"})
    if (key == exact) return KeyKind::value;
  for (std::string_view ending :
       {"token", "secret", "password", "passwd", "apikey", "api_key", "access_key", "secret_key", "private_key"})
    if (key.ends_with(ending)) return KeyKind::value;
  return KeyKind::none;
}

// "key=value", "key: value", "\"key\": \"value\"" with a key that names a secret.
std::optional<Match> key_value(std::string_view text, std::size_t at) {
  const std::size_t key_end = run(text, at, is_key_char);
  const KeyKind kind = key_kind(text.substr(at, key_end - at));
  if (kind == KeyKind::none) return std::nullopt;
  std::size_t p = key_end;
  // The closing quote of a quoted key, also as JSON written inside a JSON string (\").
  const auto escaped_quote = [&](std::size_t i) {
    return i + 1 < text.size() && text[i] == '\\' && (text[i + 1] == '"' || text[i + 1] == '\'');
  };
  if (escaped_quote(p))
    p += 2;
  else if (p < text.size() && at > 0 && (text[p] == '"' || text[p] == '\'') && text[at - 1] == text[p])
    ++p;
  p = run(text, p, is_space);
  if (p >= text.size() || (text[p] != '=' && text[p] != ':')) return std::nullopt;
  if (p + 1 < text.size() && text[p + 1] == text[p]) return std::nullopt;  // "==", "::"
  p = run(text, p + 1, is_space);
  if (escaped_quote(p)) ++p;  // the value's end stops at the backslash of its closing quote
  const char quote = p < text.size() && (text[p] == '"' || text[p] == '\'') ? text[p] : '\0';
  if (quote) ++p;
  std::size_t start = p;
  if (kind == KeyKind::header) {
    // The scheme word stays ("Bearer", "Basic"); the rest of the header is the credential.
    const std::size_t word = run(text, p, is_alnum);
    if (word > p && word < text.size() && text[word] == ' ') start = word + 1;
  }
  std::size_t end = start;
  if (quote || kind == KeyKind::header) {
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != '\\' &&
           (quote ? text[end] != quote : text[end] != '"'))
      ++end;
  } else {
    while (end < text.size() && !ends_value(text[end])) ++end;
  }
  const std::string_view value = text.substr(start, end - start);
  if (platform::trim_ascii(value).empty() || value.starts_with(kMaskedText)) return std::nullopt;
  for (std::string_view empty : {"null", "undefined", "none", "true", "false"})
    if (platform::ascii_equals_ignoring_case(value, empty)) return std::nullopt;
  return Match{start - at, end};
}

std::optional<Match> bearer(std::string_view text, std::size_t at) {
  if (!platform::ascii_equals_ignoring_case(text.substr(at, 6), "bearer")) return std::nullopt;
  const std::size_t start = run(text, at + 6, is_space);
  if (start == at + 6) return std::nullopt;
  const std::size_t end = run(text, start, is_token_char);
  if (end == start) return std::nullopt;
  return Match{start - at, end};
}

// Keys that say what they are: a fixed prefix, then enough characters of one kind.
struct Shape {
  std::string_view prefix;
  bool (*body)(char);
  std::size_t shortest;
  std::size_t longest;
};
constexpr std::size_t kAny = std::string_view::npos;
constexpr std::array kShapes = {
    Shape{"sk-", is_word_or_dash, 16, kAny},   Shape{"github_pat_", is_word, 20, kAny},
    Shape{"ghp_", is_alnum, 20, kAny},         Shape{"gho_", is_alnum, 20, kAny},
    Shape{"ghu_", is_alnum, 20, kAny},         Shape{"ghs_", is_alnum, 20, kAny},
    Shape{"ghr_", is_alnum, 20, kAny},         Shape{"glpat-", is_word_or_dash, 20, kAny},
    Shape{"AKIA", is_upper_or_digit, 16, 16},  Shape{"AIza", is_word_or_dash, 30, kAny},
    Shape{"xoxb-", is_word_or_dash, 10, kAny}, Shape{"xoxp-", is_word_or_dash, 10, kAny},
    Shape{"xoxa-", is_word_or_dash, 10, kAny}, Shape{"xoxr-", is_word_or_dash, 10, kAny},
    Shape{"xoxs-", is_word_or_dash, 10, kAny},
};

std::optional<Match> shaped_key(std::string_view text, std::size_t at) {
  for (const Shape& shape : kShapes) {
    if (!text.substr(at).starts_with(shape.prefix)) continue;
    const std::size_t body = at + shape.prefix.size();
    const std::size_t end = run(text, body, shape.body);
    if (end - body >= shape.shortest && end - body <= shape.longest && (end == text.size() || !is_word(text[end])))
      return Match{0, end};
  }
  // A JSON web token: three Base64URL parts, the first two opening with "{" ("eyJ").
  if (!text.substr(at).starts_with("eyJ")) return std::nullopt;
  std::size_t p = at;
  for (int part = 0; part < 3; ++part) {
    const std::size_t end = run(text, p, is_word_or_dash);
    if (end - p < (part < 2 ? 10u : 0u)) return std::nullopt;
    p = end;
    if (part < 2) {
      if (p >= text.size() || text[p] != '.') return std::nullopt;
      ++p;
    }
  }
  return Match{0, p};
}

// "scheme://user:password@host": the password.
std::optional<Match> url_password(std::string_view text, std::size_t at) {
  if (!text.substr(at).starts_with("://")) return std::nullopt;
  const std::size_t start = at + 3;
  const std::size_t at_sign = text.find_first_of("/ \t\r\n@?#\"'<>", start);
  if (at_sign == std::string_view::npos || text[at_sign] != '@') return std::nullopt;
  const std::size_t colon = text.find(':', start);
  if (colon == std::string_view::npos || colon + 1 >= at_sign) return std::nullopt;
  return Match{colon + 1 - at, at_sign};
}

// The secret that the editor's loopback URLs carry in their path.
std::optional<Match> loopback_secret(std::string_view text, std::size_t at) {
  for (std::string_view prefix : {"/media/", "/ipc/"}) {
    if (!text.substr(at).starts_with(prefix)) continue;
    const std::size_t start = at + prefix.size();
    const std::size_t end = run(text, start, is_hex);
    if (end - start >= 32 && (end == text.size() || !is_word(text[end]))) return Match{prefix.size(), end};
  }
  return std::nullopt;
}

std::optional<Match> match_at(std::string_view text, std::size_t at) {
  if (at == 0 || !is_key_char(text[at - 1])) {
    if (auto found = key_value(text, at)) return found;
    if (auto found = bearer(text, at)) return found;
    if (auto found = shaped_key(text, at)) return found;
  }
  if (auto found = url_password(text, at)) return found;
  return loopback_secret(text, at);
}

std::string mask_known(std::string_view text, const std::vector<std::string>& known_secrets) {
  std::string masked(text);
  for (const std::string& secret : known_secrets) {
    if (secret.size() < kShortestKnownSecret) continue;
    for (std::size_t at = masked.find(secret); at != std::string::npos;
         at = masked.find(secret, at + kMaskedText.size()))
      masked.replace(at, secret.size(), kMaskedText);
  }
  return masked;
}

}  // namespace

std::string mask_secrets(std::string_view text, const std::vector<std::string>& known_secrets) {
  const std::string known_masked = mask_known(text, known_secrets);
  const std::string_view source = known_masked;
  std::string out;
  out.reserve(source.size());
  std::size_t at = 0;
  while (at < source.size()) {
    if (const auto found = match_at(source, at)) {
      out.append(source.substr(at, found->keep));
      out.append(kMaskedText);
      at = found->end;
      continue;
    }
    // A key that named nothing secret is passed over whole, so its parts are not read as keys.
    const std::size_t next = is_key_char(source[at]) ? run(source, at, is_key_char) : at + 1;
    out.append(source.substr(at, next - at));
    at = next;
  }
  return out;
}

}  // namespace korvel::update
