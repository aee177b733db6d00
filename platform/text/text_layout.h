#pragma once

#include "platform/text/font_catalog.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using cairo_t = struct _cairo;
using PangoLayout = struct _PangoLayout;
using PangoGlyphItem = struct _PangoGlyphItem;

namespace korvel::platform {

// A font as asked for: family name (looked up through the catalog, aliases included), weight on
// the CSS scale 100..1000, italic, and size in drawing units (one unit is one output pixel).
struct FontRequest {
  std::string family = std::string(FontCatalog::system_family);
  int weight = 400;
  bool italic = false;
  double size = 32;
};

// Text attributes over the byte range [start, end) of the UTF-8 text. Spans must not overlap;
// bytes no span covers take the base font with no spacing or shift.
struct TextSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  FontRequest font;
  double letter_spacing = 0;  // extra advance between characters, drawing units
  double rise = 0;            // baseline shift, positive raises
};

enum class TextAlignment { left, center, right };

struct TextLayoutOptions {
  // Lines wrap at word boundaries (inside a word only when it alone is too long) at this width;
  // none lays every paragraph out on one line.
  std::optional<double> width;
  TextAlignment alignment = TextAlignment::left;
  // Lines wrap at `width` but are aligned within this width instead (text measured at one width
  // and drawn into a box fitted to it keeps the line breaks it was measured with).
  std::optional<double> align_width;
  // Every line exactly this high, the extra room (or the overlap) above the glyphs, the baseline
  // kept its descent above the line's bottom. None: each line takes its fonts' natural height.
  std::optional<double> fixed_line_height;
  // False turns the fonts' pair kerning off.
  bool pair_kerning = true;
  // True: a span's letter spacing follows each of its characters, the last of a line included,
  // so it counts in the line's width and its highlight. False: spacing only falls between
  // characters, and a spaced line is one spacing narrower.
  bool spacing_after_last_character = false;
  std::string language = std::string(FontCatalog::default_language);
};

// One shaped piece of a line in one span and one font. Positions are relative to the layout's
// top-left corner; `baseline` is where the glyph origins sit (the span's rise included).
struct LayoutRun {
  std::size_t span = 0;  // index into the spans given, or `no_span`
  std::size_t byte_start = 0;
  std::size_t byte_end = 0;
  double x = 0;
  double advance = 0;
  double baseline = 0;
  double font_size = 0;
  bool color_glyphs = false;         // the font draws coloured pictures (emoji), which have no outline
  PangoGlyphItem* glyphs = nullptr;  // owned by the layout
};

struct LayoutLine {
  double top = 0;
  double height = 0;
  double baseline = 0;
  double x = 0;      // left edge of the line's text after alignment
  double width = 0;  // logical width of the line's text
  std::vector<LayoutRun> runs;
};

// Text shaped and broken into lines by Pango on a fontconfig catalog (NUL characters count as
// spaces; other invalid UTF-8 is refused), with every line and run
// exposed so callers can paint, stroke or mask them one by one. Holds the Pango layout (and, through
// it, its font map); move-only; one thread at a time. The catalog must outlive the layout.
class TextLayout {
 public:
  static constexpr std::size_t no_span = static_cast<std::size_t>(-1);

  [[nodiscard]] static std::expected<TextLayout, std::string> create(const FontCatalog& catalog,
                                                                     std::string_view utf8_text,
                                                                     const FontRequest& base_font,
                                                                     std::span<const TextSpan> spans,
                                                                     const TextLayoutOptions& options);
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;
  ~TextLayout();

  // The laid-out size: the widest line and the stacked line heights (0 × 0 for an empty text).
  [[nodiscard]] double width() const noexcept { return width_; }
  [[nodiscard]] double height() const noexcept { return height_; }
  [[nodiscard]] const std::vector<LayoutLine>& lines() const noexcept { return lines_; }

  // Fills a run's glyph outlines with the context's current source, with the layout's top-left at
  // `origin`. Glyphs are filled as paths (not from a glyph cache) so fills and strokes of one text
  // line up exactly at any sub-pixel position. Coloured glyphs keep their own colours, at the
  // alpha of a plain-colour source. Replaces the context's current path.
  void show_run(cairo_t* cr, const LayoutRun& run, double origin_x, double origin_y) const;
  // Adds the outlines of a run's glyphs to the context's current path (nothing for coloured glyphs).
  void append_run_path(cairo_t* cr, const LayoutRun& run, double origin_x, double origin_y) const;

  [[nodiscard]] PangoLayout* get() const noexcept { return layout_.get(); }

 private:
  struct LayoutDeleter {
    void operator()(PangoLayout* layout) const noexcept;
  };
  TextLayout() = default;

  std::unique_ptr<PangoLayout, LayoutDeleter> layout_;
  std::string text_;
  std::vector<LayoutLine> lines_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace korvel::platform
