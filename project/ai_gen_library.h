#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::platform {
class CallHandlerTable;
}

namespace korvel::project {

// AI-generated asset libraries: folders of still images the media bin offers as picture assets.
// One catalog per user ("catalog.json" in the catalog root) lists the libraries and their images;
// the default library "柯維常用底圖" is seeded with five background papers from the resources.
// The functions here do no locking: the commands hold `AiGenLibraryState` around them.

struct StoredAiGenAsset {
  std::string id;
  std::string name;
  std::string file_name;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::string created_at;
};

struct StoredAiGenLibrary {
  std::string id;
  std::string name;
  std::string storage_path;
  std::vector<StoredAiGenAsset> assets;
};

struct StoredAiGenCatalog {
  std::uint32_t version = 1;
  std::string active_library_id;
  std::vector<StoredAiGenLibrary> libraries;
};

inline constexpr const char* kDefaultAiGenLibraryId = "korvel-common-backgrounds";

// Where the catalog lives and where the seed images come from.
struct AiGenLocations {
  std::filesystem::path catalog_root;  // "<data>/ai-gen-libraries"
  std::filesystem::path seed_root;     // "<resources>/runtime/ai-gen-library-seed"
};

// The program's own locations: the application data folder and the resource folder.
[[nodiscard]] std::expected<AiGenLocations, std::string> default_ai_gen_locations();

// Reads the catalog (or starts an empty one), seeds the default library, repairs the active id
// and writes the result back. A catalog file that cannot be parsed is a failure and is left as it is.
[[nodiscard]] std::expected<StoredAiGenCatalog, std::string> load_catalog(const AiGenLocations& locations);

// Writes the catalog crash-safely (temporary sibling, then rename).
[[nodiscard]] std::expected<void, std::string> write_stored_catalog(const std::filesystem::path& catalog_root,
                                                                    const StoredAiGenCatalog& catalog);

// The view the commands answer: the libraries and every asset whose file exists now.
[[nodiscard]] nlohmann::json catalog_value(const StoredAiGenCatalog& catalog);

[[nodiscard]] std::expected<nlohmann::json, std::string> list_ai_gen_libraries(const AiGenLocations& locations);
[[nodiscard]] std::expected<nlohmann::json, std::string> create_ai_gen_library(const AiGenLocations& locations,
                                                                               std::string_view name,
                                                                               std::string_view parent_path);
[[nodiscard]] std::expected<nlohmann::json, std::string> set_active_ai_gen_library(const AiGenLocations& locations,
                                                                                   std::string_view library_id);
[[nodiscard]] std::expected<nlohmann::json, std::string> import_ai_gen_library_assets(
    const AiGenLocations& locations, std::string_view library_id, const std::vector<std::string>& paths);

// Registers the four library commands; each holds `AiGenLibraryState` for its whole run.
[[nodiscard]] std::expected<void, std::string> register_ai_gen_library_commands(platform::CallHandlerTable& table);

}  // namespace korvel::project
