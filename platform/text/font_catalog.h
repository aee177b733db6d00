#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using FcConfig = struct _FcConfig;
using PangoFontMap = struct _PangoFontMap;

namespace korvel::platform {

// One installed font face as fontconfig describes it. Localised names are those for `language`
// passed to `FontCatalog::faces`, or the plain names when the font has none in that language.
struct FontFace {
  std::string family;
  std::string localized_family;
  std::string postscript_name;
  std::string style;
  std::string localized_style;
};

// The fonts of this machine plus the shipped aliases (fonts/korvel-fonts.conf), which map the
// family names our titles and style sheets use (PingFang TC, Songti TC, Helvetica Neue, system-ui…)
// onto installed fonts. Owns a fontconfig configuration of its own, so nothing process-wide
// changes unless `make_current` is called. Move-only; one thread at a time.
class FontCatalog {
 public:
  // The family name that stands for the system's user-interface font.
  static constexpr std::string_view system_family = "system-ui";
  // Language that decides between the Han variants of CJK fallback fonts.
  static constexpr std::string_view default_language = "zh-tw";

  [[nodiscard]] static std::expected<FontCatalog, std::string> open();

  FontCatalog(FontCatalog&&) noexcept = default;
  FontCatalog& operator=(FontCatalog&&) noexcept = default;
  ~FontCatalog();

  // True when a font of this family is installed or a shipped alias maps the name onto an
  // installed family. Names compare as fontconfig does (letter case and blanks ignored).
  // Generic fallbacks of the system configuration never count: an unknown name is unknown.
  [[nodiscard]] bool has_family(std::string_view family) const;

  // The installed family a name resolves to ("PingFang TC" → "Noto Sans CJK TC").
  [[nodiscard]] std::string resolved_family(std::string_view family) const;

  // Installed family names, each font's first (English) family name, without repeats.
  [[nodiscard]] std::vector<std::string> family_names() const;
  // Installed faces with their PostScript and style names.
  [[nodiscard]] std::vector<FontFace> faces(std::string_view language = default_language) const;

  // True when an installed face has this PostScript name (compared as fontconfig compares
  // family names: letter case and blanks ignored) and a rule of this catalog lets the name stand
  // as a family for that face ("DejaVuSans-Bold" draws DejaVu Sans Bold). Names that equal a
  // family (or a shipped alias) get no rule: they keep meaning that family, every face of it.
  [[nodiscard]] bool has_postscript_name(std::string_view name) const;

  // The fontconfig rules (match elements, without the document around them) that map each
  // installed face's PostScript name onto its family and style, as this catalog loaded them.
  [[nodiscard]] const std::string& postscript_name_rules() const noexcept { return postscript_rules_; }

  // Makes this configuration fontconfig's current one for the whole process (for libraries that
  // look fonts up themselves). The catalog must outlive that use.
  void make_current() const;

  [[nodiscard]] FcConfig* get() const noexcept { return config_.get(); }
  // Pango's font map over this configuration, for layouts (owned by the catalog).
  [[nodiscard]] PangoFontMap* font_map() const noexcept { return font_map_.get(); }

 private:
  struct ConfigDeleter {
    void operator()(FcConfig* config) const noexcept;
  };
  struct FontMapDeleter {
    void operator()(PangoFontMap* map) const noexcept;
  };
  using ConfigHandle = std::unique_ptr<FcConfig, ConfigDeleter>;
  using FontMapHandle = std::unique_ptr<PangoFontMap, FontMapDeleter>;
  FontCatalog(ConfigHandle config, ConfigHandle aliases_only, FontMapHandle font_map);

  ConfigHandle config_;
  ConfigHandle aliases_only_;
  FontMapHandle font_map_;
  std::string postscript_rules_;
  std::vector<std::string> postscript_names_;  // compare keys, sorted: the names that got a rule
};

// Fontconfig match rules, one per face, mapping the face's PostScript name used as a family onto
// the face's family and style. Faces without a PostScript name, repeats of one name, and names
// equal to one of `families` ignoring case and blanks (fontconfig's comparison) are left out: the
// catalog passes the installed families and the names the shipped aliases map.
[[nodiscard]] std::string postscript_name_rules(const std::vector<FontFace>& faces,
                                                const std::vector<std::string>& families);

// The text of the shipped alias configuration (a fontconfig XML document of alias rules only).
[[nodiscard]] std::string_view font_alias_config_text();

// A whole fontconfig configuration: the system's (`system_config`, normally /etc/fonts/fonts.conf)
// followed by the shipped aliases and `face_rules` (see `postscript_name_rules`). Written to a
// file and named by FONTCONFIG_FILE it gives processes that look fonts up themselves (a web view's
// helper processes) the same fonts and the same PostScript names.
[[nodiscard]] std::string process_font_config_text(std::string_view system_config = "/etc/fonts/fonts.conf",
                                                   std::string_view face_rules = {});

// Writes `process_font_config_text()`, with the PostScript-name rules of a freshly opened catalog,
// crash-safely to `folder`/fonts.conf (unless the file holds that text already) and names it in FONTCONFIG_FILE for
// this process and every process it starts after, so pages drawn in a web view find the fonts the native text finds.
// Call before the first web process starts, from the main thread (it changes the environment). A FONTCONFIG_FILE set by
// the caller's environment is kept and answered.
[[nodiscard]] std::expected<std::filesystem::path, std::string> install_process_font_config(
    const std::filesystem::path& folder);

}  // namespace korvel::platform
