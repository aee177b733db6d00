/*
 * Keeps a catalog of image libraries in catalog.json and answers the page commands that list,
 * create, switch and fill them. Each command begins with load_catalog, which reads the file,
 * restores the default library with its seed images and writes the result back, so even listing
 * needs a writable catalog folder. Commands that change something then edit the catalog in memory,
 * write it again and answer with catalog_value. These functions take no lock themselves: the
 * registered handlers hold the AiGenLibraryState mutex over the whole read, change and write.
 */
#include "project/ai_gen_library.h"

#include "platform/shell/command_call.h"
#include "platform/system/atomic_file.h"
#include "platform/system/paths.h"
#include "platform/system/text.h"
#include "project/ai_gen_library_state.h"
#include "project/media_probe.h"
#include "project/project_paths.h"
#include "project/render_service.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <limits>
#include <mutex>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// load_catalog writes this over the stored name, so a default library renamed in the file gets it
// back.
constexpr const char* kDefaultLibraryName = "柯維常用底圖";
// Given to a seed entry just when it is first added. Imported images store epoch seconds as text
// in the same field, so readers of createdAt meet both forms.
constexpr const char* kSeedCreatedAt = "2026-08-14";
// Recorded for all the seeds without measuring the files, so a seed image of another size would
// need its own values.
constexpr std::uint64_t kSeedWidth = 1672;
constexpr std::uint64_t kSeedHeight = 941;

// `id` is the part of the asset id after the default library's id and a colon; `file_name` is used
// both in the seed folder and in the library folder.
struct Seed {
  const char* id;
  const char* name;
  const char* file_name;
};

// The order here is the order in the default library, and seed_rank matches ids by their ending,
// so no id here should be the ending of another.
constexpr std::array<Seed, 5> kSeeds = {{
    {"pale-gray-paper", "淡灰紙張", "pale-gray-paper.png"},
    {"warm-off-white-paper", "暖白紙張", "warm-off-white-paper.png"},
    {"warm-charcoal", "暖炭灰", "warm-charcoal.png"},
    {"deep-navy", "深海軍藍", "deep-navy.png"},
    {"muted-teal", "霧青綠", "muted-teal.png"},
}};

// Lower case and without the dot, the form is_library_image compares against.
constexpr std::array<const char*, 9> kImageExtensions = {"png", "jpg",  "jpeg", "webp", "heic",
                                                         "tif", "tiff", "bmp",  "gif"};

fs::path default_library_folder(const fs::path& catalog_root) {
  return catalog_root / "libraries" / kDefaultAiGenLibraryId;
}

// Follows symbolic links, so a link to a regular file counts. A path that cannot be examined
// counts as no file.
bool regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Looks at the entry itself without following links, so a dangling link still occupies its name. A
// plain existence check would call that name free.
bool anything_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Makes missing parents too, and a folder that is already there is a success. `prefix` opens the
// error text shown to the user.
std::expected<void, std::string> create_folder(const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(prefix + error.message());
  return {};
}

// Feeds library and asset ids. A clock set before 1970 gives 0 rather than a wrapped huge number.
std::uint64_t epoch_nanoseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::uint64_t epoch_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto count = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

// The whole number under `key`, refused (as the other format faults are, by throwing) when it is
// negative, fractional or above `most`: the reader's own conversion would wrap or cut it silently.
std::uint64_t unsigned_at(const Json& value, const char* key, std::uint64_t most) {
  const Json& number = value.at(key);
  // The parser stores whole numbers of at least 0 as unsigned; the second test admits a signed
  // value that is not negative. So 5 passes, while -1 and 5.0 are refused.
  if (!number.is_number_unsigned() && !(number.is_number_integer() && number.get<std::int64_t>() >= 0)) {
    throw std::runtime_error(std::string(key) + " is not a whole number of at least 0");
  }
  const auto whole = number.get<std::uint64_t>();
  // For the version the limit is 4294967295, so 4294967296 is an error instead of turning into 0
  // in the cast.
  if (whole > most) throw std::runtime_error(std::string(key) + " is too large");
  return whole;
}

// All six keys are required: a missing key or a wrong type throws, and parse_catalog then rejects
// the whole catalog.
StoredAiGenAsset read_asset(const Json& value) {
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  return StoredAiGenAsset{value.at("id").get<std::string>(),       value.at("name").get<std::string>(),
                          value.at("fileName").get<std::string>(), unsigned_at(value, "width", most),
                          unsigned_at(value, "height", most),      value.at("createdAt").get<std::string>()};
}

StoredAiGenLibrary read_library(const Json& value) {
  StoredAiGenLibrary library{value.at("id").get<std::string>(),
                             value.at("name").get<std::string>(),
                             value.at("storagePath").get<std::string>(),
                             {}};
  const Json& assets = value.at("assets");
  // Needed because the loop would accept other types: null would pass as an empty library and an
  // object would have its values walked.
  if (!assets.is_array()) throw std::runtime_error("assets is not an array");
  for (const auto& asset : assets) library.assets.push_back(read_asset(asset));
  return library;
}

// Turns the exceptions of the readers above into an error text. The result is either a complete
// catalog or an error, not a partly read one.
std::expected<StoredAiGenCatalog, std::string> parse_catalog(const std::string& text) {
  auto parsed = parse_project_json(text);
  if (!parsed) return std::unexpected("AI Gen 資料庫索引格式錯誤：" + parsed.error());
  try {
    const Json& value = *parsed;
    StoredAiGenCatalog catalog;
    catalog.version =
        static_cast<std::uint32_t>(unsigned_at(value, "version", std::numeric_limits<std::uint32_t>::max()));
    catalog.active_library_id = value.at("activeLibraryId").get<std::string>();
    const Json& libraries = value.at("libraries");
    if (!libraries.is_array()) throw std::runtime_error("libraries is not an array");
    for (const auto& library : libraries) catalog.libraries.push_back(read_library(library));
    return catalog;
  } catch (const std::exception& error) {
    return std::unexpected(std::string("AI Gen 資料庫索引格式錯誤：") + error.what());
  }
}

// Builds the file's form with ordered JSON, which keeps the keys in the order they are set here
// instead of sorting them.
OrderedJson stored_json(const StoredAiGenCatalog& catalog) {
  OrderedJson libraries = OrderedJson::array();
  for (const auto& library : catalog.libraries) {
    OrderedJson assets = OrderedJson::array();
    for (const auto& asset : library.assets) {
      OrderedJson entry;
      entry["id"] = asset.id;
      entry["name"] = asset.name;
      entry["fileName"] = asset.file_name;
      entry["width"] = asset.width;
      entry["height"] = asset.height;
      entry["createdAt"] = asset.created_at;
      assets.push_back(std::move(entry));
    }
    OrderedJson entry;
    entry["id"] = library.id;
    entry["name"] = library.name;
    entry["storagePath"] = library.storage_path;
    entry["assets"] = std::move(assets);
    libraries.push_back(std::move(entry));
  }
  OrderedJson root;
  // The file gets version 1 whatever the catalog in memory holds.
  root["version"] = 1;
  root["activeLibraryId"] = catalog.active_library_id;
  root["libraries"] = std::move(libraries);
  return root;
}

// Returns the first match, or null. The pointer goes into the vector, so adding or removing
// libraries invalidates it.
StoredAiGenLibrary* find_library(StoredAiGenCatalog& catalog, std::string_view id) {
  auto found = std::ranges::find_if(catalog.libraries, [&](const auto& library) { return library.id == id; });
  return found == catalog.libraries.end() ? nullptr : &*found;
}

// The place of a seed in kSeeds, judged by the id's ending: an id ending in "warm-charcoal" gives
// 2. Other assets get 5, the array's size, and so sort behind the seeds.
std::size_t seed_rank(const std::string& asset_id) {
  for (std::size_t index = 0; index < kSeeds.size(); ++index) {
    if (asset_id.ends_with(kSeeds[index].id)) return index;
  }
  return kSeeds.size();
}

// Brings the default library's files and entries up to the seed list and can run on each load:
// what is already there is not added twice. Assets that are not seeds are kept.
std::expected<void, std::string> seed_default_library(StoredAiGenLibrary& library, const AiGenLocations& locations,
                                                      const fs::path& folder) {
  for (const auto& seed : kSeeds) {
    const fs::path source = locations.seed_root / seed.file_name;
    // The source must exist even when the library already has its copy, so an incomplete seed
    // folder makes the load fail.
    if (!regular_file_at(source)) return std::unexpected("找不到內建 AI Gen 素材：" + path_to_string(source));
    const fs::path target = folder / seed.file_name;
    // Copies just what is missing; a file already under the seed's name keeps its contents.
    if (!regular_file_at(target)) {
      std::error_code error;
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
      if (error) return std::unexpected(std::string("無法保留內建 AI Gen 素材 ") + seed.name + "：" + error.message());
    }
    const std::string id = std::string(kDefaultAiGenLibraryId) + ":" + seed.id;
    auto found = std::ranges::find_if(library.assets, [&](const auto& asset) { return asset.id == id; });
    if (found == library.assets.end()) {
      library.assets.push_back({id, seed.name, seed.file_name, kSeedWidth, kSeedHeight, kSeedCreatedAt});
    } else {
      // Refreshes the entry from the seed list but leaves its creation date alone.
      found->name = seed.name;
      found->file_name = seed.file_name;
      found->width = kSeedWidth;
      found->height = kSeedHeight;
    }
  }
  // Stable, so that assets with the shared last rank keep the order in which they were added.
  std::ranges::stable_sort(library.assets, {}, [](const auto& asset) { return seed_rank(asset.id); });
  return {};
}

// Judges by file type and extension, not by the contents. "Photo.JPG" passes as "jpg"; a folder
// named "a.png" does not.
bool is_library_image(const fs::path& path) {
  if (!regular_file_at(path)) return false;
  const std::string extension = path.extension().string();
  // Fewer than two characters means no extension or a lone dot. import_ai_gen_library_assets
  // relies on this when it cuts off the dot.
  if (extension.size() < 2 || !platform::is_valid_utf8(extension)) return false;
  const std::string lower = platform::ascii_lower(extension.substr(1));
  return std::ranges::find(kImageExtensions, lower) != kImageExtensions.end();
}

}  // namespace

// An empty path from either lookup means that the folder is unknown; it is reported here, before
// paths relative to the working folder could be built from it.
std::expected<AiGenLocations, std::string> default_ai_gen_locations() {
  const fs::path data = platform::app_data_dir();
  if (data.empty()) return std::unexpected(std::string("無法取得 AI Gen 資料庫位置：no data folder"));
  const fs::path resources = bundled_resource_dir();
  if (resources.empty()) return std::unexpected(std::string("無法取得 AI Gen 初始素材：no resource folder"));
  return AiGenLocations{data / "ai-gen-libraries", resources / "runtime" / "ai-gen-library-seed"};
}

// The common start of the commands: reads the catalog or begins an empty one, repairs the default
// library and the active id, and saves the result. An unreadable or malformed file ends in an
// error before anything is written, so its contents stay as they are.
std::expected<StoredAiGenCatalog, std::string> load_catalog(const AiGenLocations& locations) {
  const fs::path file = locations.catalog_root / "catalog.json";
  StoredAiGenCatalog catalog;
  catalog.active_library_id = kDefaultAiGenLibraryId;
  // Anything at the catalog's name is read, never replaced: a named pipe, a folder or a file past the
  // size limit is reported without blocking.
  if (anything_at(file)) {
    auto text = read_file_bytes(file);
    if (!text) return std::unexpected("無法讀取 AI Gen 資料庫索引：" + text.error());
    auto parsed = parse_catalog(*text);
    if (!parsed) return std::unexpected(parsed.error());
    catalog = std::move(*parsed);
  }
  catalog.version = 1;

  const fs::path folder = default_library_folder(locations.catalog_root);
  if (auto made = create_folder(folder, "無法建立柯維常用底圖資料庫："); !made) return std::unexpected(made.error());
  StoredAiGenLibrary* library = find_library(catalog, kDefaultAiGenLibraryId);
  if (!library) {
    // Inserting moves the vector's elements, so the pointer is taken after it. At the front, the
    // default library comes first in the list.
    catalog.libraries.insert(catalog.libraries.begin(), StoredAiGenLibrary{kDefaultAiGenLibraryId, "", "", {}});
    library = &catalog.libraries.front();
  }
  library->name = kDefaultLibraryName;
  // Worked out anew on each load, so the default library follows a changed catalog root. Other
  // libraries keep their stored path.
  library->storage_path = path_to_string(folder);
  if (auto seeded = seed_default_library(*library, locations, folder); !seeded) return std::unexpected(seeded.error());
  // An active id that names no library in the catalog falls back to the default, which is certain
  // to exist by now.
  if (!find_library(catalog, catalog.active_library_id)) catalog.active_library_id = kDefaultAiGenLibraryId;
  if (auto written = write_stored_catalog(locations.catalog_root, catalog); !written) {
    return std::unexpected(written.error());
  }
  return catalog;
}

// The text is complete before the atomic file is begun, so a catalog that cannot be turned into
// JSON leaves the file untouched.
std::expected<void, std::string> write_stored_catalog(const fs::path& catalog_root, const StoredAiGenCatalog& catalog) {
  if (auto made = create_folder(catalog_root, "無法建立 AI Gen 資料庫根目錄："); !made) return made;
  std::string text;
  try {
    // dump throws on strings that are not valid UTF-8, hence the try block.
    text = stored_json(catalog).dump(2);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("無法建立 AI Gen 資料庫索引：") + error.what());
  }
  auto file = platform::AtomicFile::begin(catalog_root / "catalog.json");
  if (!file) return std::unexpected("無法暫存 AI Gen 資料庫索引：" + file.error());
  if (auto wrote = file->write(text); !wrote)
    return std::unexpected("無法暫存 AI Gen 資料庫索引：" + wrote.error().reason);
  if (auto done = file->finish(); !done) {
    // A failure while replacing the file gets its own wording; the other steps are reported as a
    // failure to store the temporary copy.
    const char* prefix = done.error().step == platform::AtomicStep::replace ? "無法完成 AI Gen 資料庫索引："
                                                                            : "無法暫存 AI Gen 資料庫索引：";
    return std::unexpected(prefix + done.error().reason);
  }
  return {};
}

// Gives the page two views of the same assets: nested under their library as stored, and as a flat
// list of media items that carry the full path.
Json catalog_value(const StoredAiGenCatalog& catalog) {
  Json libraries = Json::array();
  Json assets = Json::array();
  for (const auto& library : catalog.libraries) {
    Json stored = Json::array();
    for (const auto& asset : library.assets) {
      stored.push_back({{"id", asset.id},
                        {"name", asset.name},
                        {"fileName", asset.file_name},
                        {"width", asset.width},
                        {"height", asset.height},
                        {"createdAt", asset.created_at}});
      const fs::path file = fs::path(library.storage_path) / asset.file_name;
      // An asset whose file is missing stays in its library's list but is left out of the media
      // items; it appears again once the file is back.
      if (!regular_file_at(file)) continue;
      const std::string path = path_to_string(file);
      // A still image gets a nominal length: 150 frames at 30 frames per second are 5.0 seconds,
      // so the three values must change together.
      assets.push_back({{"id", asset.id},
                        {"libraryId", library.id},
                        {"libraryAssetId", asset.id},
                        {"type", "generated"},
                        {"generatedKind", "image"},
                        {"name", asset.name},
                        {"path", path},
                        {"sourcePath", path},
                        {"durationFrames", 150},
                        {"durationSeconds", 5.0},
                        {"fps", 30.0},
                        {"width", asset.width},
                        {"height", asset.height},
                        {"storage", "referenced"},
                        {"provider", "ai-gen-library"},
                        {"createdAt", asset.created_at}});
    }
    libraries.push_back({{"id", library.id},
                         {"name", library.name},
                         {"storagePath", library.storage_path},
                         {"assets", std::move(stored)}});
  }
  return {{"version", catalog.version},
          {"activeLibraryId", catalog.active_library_id},
          {"libraries", std::move(libraries)},
          {"assets", std::move(assets)}};
}

std::expected<Json, std::string> list_ai_gen_libraries(const AiGenLocations& locations) {
  auto catalog = load_catalog(locations);
  if (!catalog) return std::unexpected(catalog.error());
  return catalog_value(*catalog);
}

// Checks the name and the parent folder before it loads the catalog, so bad input changes nothing
// on disk. The new library becomes the active one.
std::expected<Json, std::string> create_ai_gen_library(const AiGenLocations& locations, std::string_view name,
                                                       std::string_view parent_path) {
  const std::string trimmed_name(platform::trim(name));
  const fs::path parent(std::string(platform::trim(parent_path)));
  if (trimmed_name.empty()) return std::unexpected(std::string("請輸入 AI Gen 資料庫名稱。"));
  std::error_code error;
  if (parent.empty() || !fs::is_directory(parent, error)) {
    return std::unexpected(std::string("請選擇存在的資料夾作為 AI Gen 資料庫位置。"));
  }
  auto catalog = load_catalog(locations);
  if (!catalog) return std::unexpected(catalog.error());
  const std::string id = "library-" + std::to_string(epoch_nanoseconds());
  fs::path folder = parent / id;
  // If the folder name is taken, "-2", "-3" and so on up to "-9999" are tried; at 10000 the
  // clock's seconds become the suffix and the loop ends. The suffix goes into the folder name
  // alone, and the library's id stays as it was.
  for (int number = 2; anything_at(folder); ++number) {
    folder = number <= 9999 ? parent / (id + "-" + std::to_string(number))
                            : parent / (id + "-" + std::to_string(epoch_seconds()));
    if (number > 9999) break;
  }
  // The folder is made before the catalog names it, so a failure here leaves no entry without a
  // folder.
  if (auto made = create_folder(folder, "無法建立 AI Gen 資料庫位置："); !made) return std::unexpected(made.error());
  catalog->libraries.push_back({id, trimmed_name, path_to_string(folder), {}});
  catalog->active_library_id = id;
  if (auto written = write_stored_catalog(locations.catalog_root, *catalog); !written) {
    return std::unexpected(written.error());
  }
  return catalog_value(*catalog);
}

std::expected<Json, std::string> set_active_ai_gen_library(const AiGenLocations& locations,
                                                           std::string_view library_id) {
  auto catalog = load_catalog(locations);
  if (!catalog) return std::unexpected(catalog.error());
  // Refused here, because an unknown id written to the file would be replaced by the default at
  // the next load.
  if (!find_library(*catalog, library_id)) return std::unexpected(std::string("找不到要切換的 AI Gen 資料庫。"));
  catalog->active_library_id = std::string(library_id);
  if (auto written = write_stored_catalog(locations.catalog_root, *catalog); !written) {
    return std::unexpected(written.error());
  }
  return catalog_value(*catalog);
}

// Copies the images into the library's folder and records them. The catalog is written once, after
// the loop, so an error on one image means that none of this call's images are recorded.
std::expected<Json, std::string> import_ai_gen_library_assets(const AiGenLocations& locations,
                                                              std::string_view library_id,
                                                              const std::vector<std::string>& paths) {
  auto catalog = load_catalog(locations);
  if (!catalog) return std::unexpected(catalog.error());
  // Stays valid through the loop, which adds to this library's assets but not to the list of
  // libraries.
  StoredAiGenLibrary* library = find_library(*catalog, library_id);
  if (!library) return std::unexpected(std::string("找不到要匯入素材的 AI Gen 資料庫。"));
  const fs::path folder(library->storage_path);
  if (auto made = create_folder(folder, "無法建立 AI Gen 資料庫位置："); !made) return std::unexpected(made.error());

  std::size_t added = 0;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const fs::path source(paths[index]);
    // Paths that are not images are skipped without a message; it is an error just when nothing at
    // all was added.
    if (!is_library_image(source)) continue;
    // Counts from 1 over all the given paths, skipped ones included, so it differs for each image
    // of one call.
    const std::string position = std::to_string(index + 1);
    const std::string stem = source.stem().string();
    // isspace needs the unsigned char: bytes of UTF-8 text above 127 could otherwise arrive as
    // negative values. An empty stem counts as blank too.
    const bool blank = std::ranges::all_of(stem, [](unsigned char c) { return std::isspace(c) != 0; });
    const std::string base = blank ? "image" : stem;
    const std::string extension = platform::ascii_lower(source.extension().string().substr(1));
    std::string file_name = base + "." + extension;
    // With "Photo.jpg" already there, the third path becomes "Photo-<seconds>-3.jpg", so an
    // existing image is not overwritten.
    if (anything_at(folder / file_name))
      file_name = base + "-" + std::to_string(epoch_seconds()) + "-" + position + "." + extension;
    std::error_code error;
    fs::copy_file(source, folder / file_name, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected("無法將圖片加入 AI Gen 資料庫：" + error.message());
    // Measures the copy in the library, the file that the entry will refer to.
    auto probed = probe_media(folder / file_name, 30.0);
    if (!probed) return std::unexpected(probed.error());
    // The displayed name falls back to a fixed one when the stem is empty or not UTF-8, which the
    // JSON writer would refuse.
    const std::string name = !stem.empty() && platform::is_valid_utf8(stem) ? stem : "AI Gen 圖片";
    // The position keeps ids apart even when two clock readings are equal. A width or height of 0
    // means that the probe gave none.
    library->assets.push_back({library->id + ":" + std::to_string(epoch_nanoseconds()) + "-" + position, name,
                               file_name, probed->width.value_or(0), probed->height.value_or(0),
                               std::to_string(epoch_seconds())});
    ++added;
  }
  if (added == 0) return std::unexpected(std::string("沒有可加入 AI Gen 資料庫的圖片。"));
  if (auto written = write_stored_catalog(locations.catalog_root, *catalog); !written) {
    return std::unexpected(written.error());
  }
  return catalog_value(*catalog);
}

std::expected<void, std::string> register_ai_gen_library_commands(platform::CallHandlerTable& table) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  // Runs one library command under the library lock, in the program's own locations.
  auto locked = [](const platform::CommandCall& call, auto run) -> Answer {
    // Both a call without a state store and a store without the library state end in the same
    // error, before anything is locked or read.
    AiGenLibraryState* state = call.states() ? call.states()->find<AiGenLibraryState>() : nullptr;
    if (!state) return std::unexpected(std::string("AI Gen 資料庫目前無法使用。"));
    // Held until the answer is built. Without it, two commands could load the same catalog and the
    // later write would drop the earlier change.
    std::lock_guard hold(state->mutex);
    auto locations = default_ai_gen_locations();
    if (!locations) return std::unexpected(locations.error());
    auto result = run(*locations);
    if (!result) return std::unexpected(result.error());
    return platform::CallAnswer(std::move(*result));
  };
  // Each handler holds its own copy of `locked`, as it is called long after this function has
  // returned. The inner lambdas may refer to `call`, since they run within the handler.
  const std::array<std::pair<const char*, platform::CallHandler>, 4> handlers = {{
      {"list_ai_gen_libraries",
       [locked](const platform::CommandCall& call) {
         return locked(call, [](const AiGenLocations& at) { return list_ai_gen_libraries(at); });
       }},
      {"create_ai_gen_library",
       [locked](const platform::CommandCall& call) {
         return locked(call, [&](const AiGenLocations& at) {
           return create_ai_gen_library(at, call.text("name"), call.text("parentPath"));
         });
       }},
      {"set_active_ai_gen_library",
       [locked](const platform::CommandCall& call) {
         return locked(call,
                       [&](const AiGenLocations& at) { return set_active_ai_gen_library(at, call.text("libraryId")); });
       }},
      {"import_ai_gen_library_assets",
       [locked](const platform::CommandCall& call) {
         return locked(call, [&](const AiGenLocations& at) {
           return import_ai_gen_library_assets(at, call.text("libraryId"), call.text_list("paths"));
         });
       }},
  }};
  for (const auto& [name, handler] : handlers) {
    // Stops at the first name the table refuses; the handlers set before it remain.
    if (auto set = table.set_handler(name, handler); !set) return set;
  }
  return {};
}

}  // namespace korvel::project
