/*
 * Builds a private fontconfig configuration from the system's fonts, the shipped aliases and
 * generated rules for PostScript names, and answers questions about families and faces from it.
 * FontCatalog::open loads the aliases twice, once on top of the system configuration and once
 * alone; lookups expand a name through the second and search for the results in the first. The
 * PostScript rules are made last, because they depend on the faces and families already loaded.
 * install_process_font_config writes an equivalent configuration to a file and passes it on
 * through the environment, reusing the rules of a freshly opened catalog.
 */
#include "platform/text/font_catalog.h"

#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace korvel::platform {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
// Destroying a font set also destroys the patterns in it, so a pointer taken from fonts[i] is good
// only while the set lives.
struct FontSetDeleter {
  void operator()(FcFontSet* set) const noexcept { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const noexcept { FcObjectSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// A string_view need not end in NUL, so the text is copied into storage; the result points into it
// and is valid until storage changes or goes away.
const FcChar8* fc_text(std::string_view text, std::string& storage) {
  storage.assign(text);
  return reinterpret_cast<const FcChar8*>(storage.c_str());
}

// Copies the value, which belongs to the pattern. An empty result means there is no value at this
// index, and the loops below use that as their end.
std::string string_at(FcPattern* pattern, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// Lists fonts rather than matching them: a fontconfig match offers a nearest font for an unknown
// name, while a list stays empty.
bool installed(FcConfig* config, std::string_view family) {
  std::string storage;
  Pattern pattern{FcPatternCreate()};
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family, storage));
  ObjectSet objects{FcObjectSetBuild(FC_FAMILY, nullptr)};
  FontSet fonts{FcFontList(config, pattern.get(), objects.get())};
  return fonts && fonts->nfont > 0;
}

// The names from `family` on that the alias rules add, in their order, starting with itself.
std::vector<std::string> alias_chain(FcConfig* aliases_only, std::string_view family) {
  std::string storage;
  Pattern pattern{FcPatternCreate()};
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family, storage));
  // Substitution edits the family list of the pattern in place; the loop below then reads the list
  // back by index until it runs out.
  FcConfigSubstitute(aliases_only, pattern.get(), FcMatchPattern);
  std::vector<std::string> names;
  for (int i = 0;; ++i) {
    std::string name = string_at(pattern.get(), FC_FAMILY, i);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// Index of `language` among a font's localised names, else of English, else the first.
int name_index(FcPattern* pattern, const char* lang_object, std::string_view language) {
  int english = -1;
  for (int i = 0;; ++i) {
    std::string lang = string_at(pattern, lang_object, i);
    if (lang.empty()) break;
    // Needs the whole tag to agree: "zh" does not select "zh-tw". With tags "en" and "zh-tw", the
    // language "zh-tw" gives 1 and "ja" falls back to 0. Names and their language tags share an
    // index, so the result also indexes the names.
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(lang.c_str()),
                           reinterpret_cast<const FcChar8*>(std::string(language).c_str())) == 0)
      return i;
    if (english < 0 && lang == "en") english = i;
  }
  return english < 0 ? 0 : english;
}

// Fontconfig's comparison of family names: ASCII letter case and blanks ignored.
std::string family_key(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != ' ') key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return key;
}

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return escaped;
}

// The faces that get a PostScript-name rule, in order: a name not taken by a family (or an alias)
// nor by an earlier face.
std::vector<const FontFace*> faces_with_rules(const std::vector<FontFace>& faces,
                                              const std::vector<std::string>& taken) {
  // Holds the keys already spoken for. Seeding it with the taken names lets the single insert
  // below reject both a family's name and a repeat; faces with an empty name are skipped before
  // the insert and claim no key.
  std::set<std::string> keys;
  for (const std::string& name : taken) keys.insert(family_key(name));
  std::vector<const FontFace*> kept;
  for (const FontFace& face : faces)
    if (!face.postscript_name.empty() && !face.family.empty() && keys.insert(family_key(face.postscript_name)).second)
      kept.push_back(&face);
  // The pointers refer into faces, so that vector must outlive them and stay unchanged.
  return kept;
}

// The names the shipped alias rules give meaning to: the first family of each alias element.
std::vector<std::string> alias_names(std::string_view config) {
  std::vector<std::string> names;
  for (std::size_t at = config.find("<alias"); at != std::string_view::npos; at = config.find("<alias", at + 1)) {
    // Takes the first family element after the alias tag, which is the alias's own name only if it
    // stands before the families it prefers. The 8 below is the length of the opening family tag.
    const std::size_t open = config.find("<family>", at);
    const std::size_t close = config.find("</family>", open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    names.emplace_back(config.substr(open + 8, close - open - 8));
  }
  return names;
}

}  // namespace

// A pattern asking for the family "DejaVuSans-Bold" is rewritten to family "DejaVu Sans" and style
// "Bold". Binding "same" keeps the strength of the name that was replaced. A face without a style
// changes the family alone.
std::string postscript_name_rules(const std::vector<FontFace>& faces, const std::vector<std::string>& families) {
  std::string rules;
  for (const FontFace* face : faces_with_rules(faces, families)) {
    rules += "  <match target=\"pattern\"><test name=\"family\" compare=\"eq\"><string>" +
             xml_escaped(face->postscript_name) +
             "</string></test><edit name=\"family\" mode=\"assign\" binding=\"same\"><string>" +
             xml_escaped(face->family) + "</string></edit>";
    if (!face->style.empty())
      rules += "<edit name=\"style\" mode=\"assign\" binding=\"same\"><string>" + xml_escaped(face->style) +
               "</string></edit>";
    rules += "</match>\n";
  }
  return rules;
}

void FontCatalog::ConfigDeleter::operator()(FcConfig* config) const noexcept { FcConfigDestroy(config); }

void FontCatalog::FontMapDeleter::operator()(PangoFontMap* map) const noexcept { g_object_unref(map); }

FontCatalog::FontCatalog(ConfigHandle config, ConfigHandle aliases_only, FontMapHandle font_map)
    : config_(std::move(config)), aliases_only_(std::move(aliases_only)), font_map_(std::move(font_map)) {}

FontCatalog::~FontCatalog() = default;

std::expected<FontCatalog, std::string> FontCatalog::open() {
  const std::string alias_text(font_alias_config_text());
  const auto* alias_bytes = reinterpret_cast<const FcChar8*>(alias_text.c_str());

  ConfigHandle config{FcInitLoadConfigAndFonts()};
  if (!config) return std::unexpected(std::string("cannot load the fontconfig configuration"));
  if (!FcConfigParseAndLoadFromMemory(config.get(), alias_bytes, FcTrue))
    return std::unexpected(std::string("cannot load the shipped font aliases"));

  // This configuration holds the alias rules and no fonts. Expanding names through the full one
  // would also append the system's generic fallbacks, and has_family would then find an installed
  // font for unknown names.
  ConfigHandle aliases_only{FcConfigCreate()};
  if (!aliases_only || !FcConfigParseAndLoadFromMemory(aliases_only.get(), alias_bytes, FcTrue))
    return std::unexpected(std::string("cannot load the shipped font aliases"));

  FontMapHandle font_map{pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT)};
  if (!font_map || !PANGO_IS_FC_FONT_MAP(font_map.get()))
    return std::unexpected(std::string("cannot create a Pango font map on fontconfig"));
  FontCatalog catalog(std::move(config), std::move(aliases_only), std::move(font_map));
  // Every face's PostScript name stands for that face, as it does where fonts are named by it;
  // names of families and of the shipped aliases keep their meaning.
  const std::vector<FontFace> faces = catalog.faces("en");
  std::vector<std::string> taken = catalog.family_names();
  std::ranges::move(alias_names(alias_text), std::back_inserter(taken));
  // The qualifier is needed: inside the class the plain name finds the member function without
  // parameters.
  catalog.postscript_rules_ = platform::postscript_name_rules(faces, taken);
  const std::string document =
      "<?xml version=\"1.0\"?>\n<fontconfig>\n" + catalog.postscript_rules_ + "</fontconfig>\n";
  if (!FcConfigParseAndLoadFromMemory(catalog.config_.get(), reinterpret_cast<const FcChar8*>(document.c_str()),
                                      FcTrue))
    return std::unexpected(std::string("cannot load the PostScript name rules of the installed fonts"));
  // Same inputs as the rules above, so the names recorded are exactly those that got a rule. They
  // are sorted next because has_postscript_name does a binary search.
  for (const FontFace* face : faces_with_rules(faces, taken))
    catalog.postscript_names_.push_back(family_key(face->postscript_name));
  std::sort(catalog.postscript_names_.begin(), catalog.postscript_names_.end());
  // The font map reads the configuration when it first looks a font up, so the rules count there.
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(catalog.font_map_.get()), catalog.config_.get());
  return catalog;
}

bool FontCatalog::has_postscript_name(std::string_view name) const {
  return std::binary_search(postscript_names_.begin(), postscript_names_.end(), family_key(name));
}

bool FontCatalog::has_family(std::string_view family) const {
  if (family.empty()) return false;
  // Asked separately because the PostScript rules are loaded only into config_, so the alias chain
  // knows nothing of them.
  if (has_postscript_name(family)) return true;
  for (const std::string& name : alias_chain(aliases_only_.get(), family))
    if (installed(config_.get(), name)) return true;
  return false;
}

std::string FontCatalog::resolved_family(std::string_view family) const {
  for (const std::string& name : alias_chain(aliases_only_.get(), family)) {
    if (!installed(config_.get(), name)) continue;
    std::string storage;
    Pattern pattern{FcPatternCreate()};
    FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(name, storage));
    ObjectSet objects{FcObjectSetBuild(FC_FAMILY, nullptr)};
    FontSet fonts{FcFontList(config_.get(), pattern.get(), objects.get())};
    // Returns the font's own spelling rather than the one asked for: "dejavu sans" comes back as
    // "DejaVu Sans".
    if (fonts && fonts->nfont > 0) return string_at(fonts->fonts[0], FC_FAMILY, 0);
  }
  return {};
}

std::vector<std::string> FontCatalog::family_names() const {
  // An empty pattern matches every font in the configuration.
  Pattern pattern{FcPatternCreate()};
  ObjectSet objects{FcObjectSetBuild(FC_FAMILY, nullptr)};
  FontSet fonts{FcFontList(config_.get(), pattern.get(), objects.get())};
  std::set<std::string> seen;
  std::vector<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    std::string name = string_at(fonts->fonts[i], FC_FAMILY, 0);
    if (!name.empty() && seen.insert(name).second) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<FontFace> FontCatalog::faces(std::string_view language) const {
  Pattern pattern{FcPatternCreate()};
  // The listed patterns carry only the properties named here, so a property read below must be in
  // this list.
  ObjectSet objects{FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME, nullptr)};
  FontSet fonts{FcFontList(config_.get(), pattern.get(), objects.get())};
  std::vector<FontFace> faces;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FontFace face;
    face.family = string_at(font, FC_FAMILY, name_index(font, FC_FAMILYLANG, "en"));
    face.localized_family = string_at(font, FC_FAMILY, name_index(font, FC_FAMILYLANG, language));
    face.style = string_at(font, FC_STYLE, name_index(font, FC_STYLELANG, "en"));
    face.localized_style = string_at(font, FC_STYLE, name_index(font, FC_STYLELANG, language));
    face.postscript_name = string_at(font, FC_POSTSCRIPT_NAME, 0);
    if (face.localized_family.empty()) face.localized_family = face.family;
    if (face.localized_style.empty()) face.localized_style = face.style;
    if (!face.family.empty()) faces.push_back(std::move(face));
  }
  return faces;
}

void FontCatalog::make_current() const { FcConfigSetCurrent(config_.get()); }

// The system file is included first, so the aliases and face rules apply after its rules. The path
// is escaped as text, while face_rules is already XML and goes in as it is.
std::string process_font_config_text(std::string_view system_config, std::string_view face_rules) {
  const std::string_view aliases = font_alias_config_text();
  const auto open_tag = aliases.find("<fontconfig>");
  // Only what lies between the outer tags is kept, since a document may have one root. The opening
  // tag has 12 characters: with tags at 50 and 500, the body starts at 62 and is 438 long.
  const auto close_tag = aliases.rfind("</fontconfig>");
  std::string rules;
  if (open_tag != std::string_view::npos && close_tag != std::string_view::npos)
    rules.assign(aliases.substr(open_tag + 12, close_tag - open_tag - 12));
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
         "  <include ignore_missing=\"yes\">" +
         xml_escaped(system_config) + "</include>\n" + rules + std::string(face_rules) + "</fontconfig>\n";
}

std::expected<std::filesystem::path, std::string> install_process_font_config(const std::filesystem::path& folder) {
  // Tested before the catalog opens, because fontconfig itself reads this variable when it loads.
  // An empty value counts as unset. After a successful call, a later one in the same process
  // returns here with the path already set.
  if (const char* set = std::getenv("FONTCONFIG_FILE"); set != nullptr && *set != '\0')
    return std::filesystem::path(set);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("failed to create " + folder.string() + ": " + error.message());
  const auto path = folder / "fonts.conf";
  auto catalog = FontCatalog::open();
  if (!catalog) return std::unexpected(catalog.error());
  // Every start writes the same text while the fonts stay the same: a file that holds it already is
  // left as it is, which spares the start the flushes to disk of a crash-safe write.
  const std::string text = process_font_config_text("/etc/fonts/fonts.conf", catalog->postscript_name_rules());
  // The read limit is one byte above the expected size, so a longer file that begins with the same
  // text cannot pass as equal. A failed read leads to a write too.
  if (auto present = read_regular_file(path, text.size() + 1); !present || *present != text) {
    if (auto written = write_file_atomically(path, text); !written) return std::unexpected(written.error());
  }
  // Set last, so an earlier failure leaves the environment as it was. The final 1 allows
  // overwriting, which a variable set to an empty value needs.
  if (setenv("FONTCONFIG_FILE", path.c_str(), 1) != 0) return std::unexpected("failed to set FONTCONFIG_FILE");
  return path;
}

}  // namespace korvel::platform
