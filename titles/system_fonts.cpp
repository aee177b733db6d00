/*
 * Turns what a font catalog reports into the JSON lists that two page commands answer with. Each
 * command opens a catalog for its own call and hands the result to a read function, which either
 * turns a failed opening into an error text or passes the names or faces on to be normalized. The
 * normalizing steps depend on their order: trimming comes first, so that the tests for empty,
 * hidden and repeated entries see the final text. No state is kept here between calls.
 */
#include "titles/system_fonts.h"

#include "platform/system/text.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <set>

namespace korvel::titles {
namespace {

// The full Unicode lower-case form, for ordering.
std::string lower(std::string_view text) {
  // The length is passed because a string_view need not end in a zero byte. The result is a new
  // GLib allocation, so the pointer carries g_free as its deleter.
  std::unique_ptr<gchar, decltype(&g_free)> down(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())),
                                                 &g_free);
  return down ? std::string(down.get()) : platform::ascii_lower(text);
}

}  // namespace

std::vector<std::string> normalize_system_font_families(std::vector<std::string> names) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (auto& name : names) {
    std::string trimmed(platform::trim(name));
    if (trimmed.empty() || trimmed.starts_with('.')) continue;
    // The set holds the folded spellings and `kept` the original ones, so "Foo" followed by "foo"
    // leaves "Foo". "Ärger" and "ärger" differ outside ASCII and both stay.
    if (!seen.insert(platform::ascii_lower(trimmed)).second) continue;
    kept.push_back(std::move(trimmed));
  }
  // Names with the same lower-case form compare equal here, and the stable sort leaves them in the
  // order they came in.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return kept;
}

nlohmann::json normalize_font_faces(std::vector<platform::FontFace> faces) {
  for (auto& face : faces) {
    for (std::string* text :
         {&face.family, &face.localized_family, &face.postscript_name, &face.style, &face.localized_style})
      *text = std::string(platform::trim(*text));
    // This runs after trimming, so a localized name made of blanks also falls back to the plain
    // one.
    if (face.localized_family.empty()) face.localized_family = face.family;
    if (face.localized_style.empty()) face.localized_style = face.style;
  }
  std::erase_if(faces, [](const platform::FontFace& face) {
    return face.family.empty() || face.postscript_name.empty() || face.family.starts_with('.') ||
           face.postscript_name.starts_with('.');
  });
  std::stable_sort(faces.begin(), faces.end(), [](const platform::FontFace& a, const platform::FontFace& b) {
    const std::string fa = lower(a.family);
    const std::string fb = lower(b.family);
    // Case is ignored for the family alone; style and PostScript name are compared as they stand,
    // byte by byte.
    if (fa != fb) return fa < fb;
    if (a.style != b.style) return a.style < b.style;
    return a.postscript_name < b.postscript_name;
  });
  nlohmann::json list = nlohmann::json::array();
  std::string previous;
  for (const auto& face : faces) {
    if (!list.empty() && face.postscript_name == previous) continue;
    previous = face.postscript_name;
    nlohmann::json record = nlohmann::json::object();
    record["family"] = face.family;
    record["localizedFamily"] = face.localized_family;
    record["postscriptName"] = face.postscript_name;
    record["style"] = face.style;
    record["localizedStyle"] = face.localized_style;
    list.push_back(std::move(record));
  }
  return list;
}

std::expected<nlohmann::json, std::string> read_system_font_families(
    const std::expected<platform::FontCatalog, std::string>& catalog) {
  if (!catalog) return std::unexpected("system font lookup task failed: " + catalog.error());
  return nlohmann::json(normalize_system_font_families(catalog->family_names()));
}

std::expected<nlohmann::json, std::string> read_system_font_faces(
    const std::expected<platform::FontCatalog, std::string>& catalog) {
  if (!catalog) return std::unexpected("system font face lookup task failed: " + catalog.error());
  return normalize_font_faces(catalog->faces());
}

std::expected<void, std::string> register_system_font_commands(platform::CallHandlerTable& table) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  auto set = table.set_handler("list_system_font_families", [](const platform::CommandCall&) -> Answer {
    auto list = read_system_font_families(platform::FontCatalog::open());
    if (!list) return std::unexpected(list.error());
    return platform::CallAnswer(std::move(*list));
  });
  // A failed first registration is returned at once, and the second command is then not
  // registered.
  if (!set) return set;
  return table.set_handler("list_system_font_faces", [](const platform::CommandCall&) -> Answer {
    auto list = read_system_font_faces(platform::FontCatalog::open());
    if (!list) return std::unexpected(list.error());
    return platform::CallAnswer(std::move(*list));
  });
}

}  // namespace korvel::titles
