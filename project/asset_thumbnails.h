#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The small picture the media bin shows for an asset: a 320-pixel-wide frame taken with `ffmpeg` for
// videos and images, otherwise (audio, other kinds, or when FFmpeg makes no frame) a drawn card with
// the asset's kind and name. The card is written in the format the destination's extension names:
// SVG text for ".svg", a raster picture for ".jpg"/".jpeg", ".png", ".bmp" and ".tif"/".tiff".
// No shared state; one child process at a time per call, on the caller's thread.
namespace korvel::project {

// Makes the thumbnail at `destination` (created or replaced) for the media file `source` of `kind`
// ("video", "image", "audio", …) labelled `label`. A tool that is missing or fails only means the
// card is drawn instead. Fails only when the card cannot be written: "failed to write thumbnail: …".
[[nodiscard]] std::expected<void, std::string> write_thumbnail(const std::filesystem::path& destination,
                                                               const std::filesystem::path& source,
                                                               std::string_view kind, std::string_view label);

// The placeholder card as SVG text (320 × 180), the kind in capitals and the label cut to 32
// characters, both escaped.
[[nodiscard]] std::string placeholder_card_svg(std::string_view kind, std::string_view label);

// "&" → "&amp;", "<" → "&lt;", ">" → "&gt;", '"' → "&quot;" (the apostrophe stays).
[[nodiscard]] std::string escape_svg(std::string_view text);

}  // namespace korvel::project
