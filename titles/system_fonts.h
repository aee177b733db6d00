#pragma once

#include "platform/shell/command_call.h"
#include "platform/text/font_catalog.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <vector>

// The installed font families and faces as the title editors and the text pack font check list
// them. Pure functions over a font catalog; any thread.
namespace korvel::titles {

// Names trimmed; empty ones and hidden ones (starting ".") dropped; a name equal to one kept before
// it ignoring ASCII case dropped; sorted stably by their Unicode lower-case form, byte by byte.
[[nodiscard]] std::vector<std::string> normalize_system_font_families(std::vector<std::string> names);

// Faces trimmed; those without a family or PostScript name or hidden dropped; sorted by Unicode
// lower-case family, style, PostScript name; repeats of one PostScript name dropped. Keys as the pages read
// them: family, localizedFamily, postscriptName, style, localizedStyle.
[[nodiscard]] nlohmann::json normalize_font_faces(std::vector<platform::FontFace> faces);

// The answers of `list_system_font_families` and `list_system_font_faces` over a catalog opened
// for the call; a catalog that could not be opened fails the lookup task with the command's
// message ("system font lookup task failed: …", "system font face lookup task failed: …").
[[nodiscard]] std::expected<nlohmann::json, std::string> read_system_font_families(
    const std::expected<platform::FontCatalog, std::string>& catalog);
[[nodiscard]] std::expected<nlohmann::json, std::string> read_system_font_faces(
    const std::expected<platform::FontCatalog, std::string>& catalog);

// Sets the handlers of `list_system_font_families` and `list_system_font_faces`.
[[nodiscard]] std::expected<void, std::string> register_system_font_commands(platform::CallHandlerTable& table);

}  // namespace korvel::titles
