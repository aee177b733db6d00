/*
 * Describes the bridge's commands as compile-time data: the arguments each one takes, the thread
 * it runs on, what is injected into it and how a failed task is worded. Argument lists come first,
 * small builder functions turn them into rows, and the rows form one constant array whose order is
 * also the index of a command. A second constant table, derived from the rows, groups their
 * positions by name length for `find_command`. `command_contract_json` can walk the same rows to
 * write the pages' contract, so an edit to a row changes both the native side and the pages.
 * Nothing here changes at run time, so lookups need no lock and returned pointers stay valid for
 * the life of the program.
 */
#include "app/bridge/command_table.h"

#include <array>

namespace korvel::app {
namespace {

using K = ArgumentKind;
using R = CommandRuns;
namespace inj = injected;

// Arguments, in decoding order, of the commands that take any.
constexpr ArgumentSpec kTitle[] = {{"title", K::text}};
// `optional_text` and `text` are different kinds for decoding and for the pages' contract, so a
// list that differs only in this respect needs its own array. That is why `kOptionalPath` and
// `kPath` both exist for the key "path".
constexpr ArgumentSpec kProjectId[] = {{"projectId", K::optional_text}};
constexpr ArgumentSpec kOptionalPath[] = {{"path", K::optional_text}};
// Shared by `load_project_file_path`, `record_recent_project_file` and `reveal_in_finder`. Adding
// a key to a shared list changes the contract of each command that uses it, so give a command its
// own array when its arguments diverge.
constexpr ArgumentSpec kPath[] = {{"path", K::text}};
constexpr ArgumentSpec kProject[] = {{"project", K::json_document}};
// Order decides which error a caller sees, since decoding ends at the first argument that fails.
// If both values here are bad, the message names "path" and "project" is not looked at.
constexpr ArgumentSpec kPathProject[] = {{"path", K::text}, {"project", K::json_document}};
constexpr ArgumentSpec kProjectPath[] = {{"projectPath", K::optional_text}};
constexpr ArgumentSpec kRecoveryVersion[] = {{"projectPath", K::optional_text}, {"versionPath", K::text}};
// Used across groups: by `probe_keyframe_interval` in the project group and by the USB thumbnail
// and USB preview stream commands in the camera group.
constexpr ArgumentSpec kSourcePath[] = {{"sourcePath", K::text}};
constexpr ArgumentSpec kImportFiles[] = {{"project", K::json_document}, {"copyFiles", K::flag}};
constexpr ArgumentSpec kImportPaths[] = {
    {"project", K::json_document}, {"paths", K::text_list}, {"copyFiles", K::flag}};
constexpr ArgumentSpec kVideoProxy[] = {
    {"assetId", K::text}, {"sourcePath", K::text}, {"projectRootPath", K::text}, {"projectFps", K::number}};
// The clip range is a pair of `optional_number` entries while `frameCount` is a required `count`.
// The two ends are optional separately, so the list itself accepts one without the other.
constexpr ArgumentSpec kFilmstrip[] = {{"project", K::json_document},
                                       {"sourcePath", K::text},
                                       {"assetId", K::text},
                                       {"frameCount", K::count},
                                       {"clipInFrame", K::optional_number},
                                       {"clipOutFrame", K::optional_number}};
constexpr ArgumentSpec kFreezeFrame[] = {
    {"sourcePath", K::text}, {"projectRootPath", K::text}, {"assetId", K::text}, {"sourceSeconds", K::number}};
constexpr ArgumentSpec kWaveform[] = {{"assetId", K::text}, {"sourcePath", K::text}, {"projectRootPath", K::text}};
constexpr ArgumentSpec kMaxSizeGb[] = {{"maxSizeGb", K::number}};
constexpr ArgumentSpec kSuggestedNameContent[] = {{"suggestedName", K::text}, {"content", K::text}};
constexpr ArgumentSpec kPathContent[] = {{"path", K::text}, {"content", K::text}};
// The bytes of `save_image_file` travel as an ordinary `byte_array` argument next to the path. Its
// row therefore uses the plain builder, unlike the rows whose payload is the request body.
constexpr ArgumentSpec kPathBytes[] = {{"path", K::text}, {"bytes", K::byte_array}};
constexpr ArgumentSpec kInitialPath[] = {{"initialPath", K::optional_text}};
constexpr ArgumentSpec kCreateLibrary[] = {{"name", K::text}, {"parentPath", K::text}};
constexpr ArgumentSpec kLibraryId[] = {{"libraryId", K::text}};
constexpr ArgumentSpec kLibraryAssets[] = {{"libraryId", K::text}, {"paths", K::text_list}};

// `colour` has no "optional" in its name, yet `argument_is_optional` answers true for it, so the
// contract tells the pages that "background" may be left out.
constexpr ArgumentSpec kBackground[] = {{"background", K::colour}};
constexpr ArgumentSpec kPlan[] = {{"plan", K::json_document}};
// Position and size are required, the four clip values are optional one by one, and `visible`
// comes last. A malformed clip value is therefore reported before a missing `visible`.
constexpr ArgumentSpec kPreviewFrame[] = {{"x", K::number},
                                          {"y", K::number},
                                          {"width", K::number},
                                          {"height", K::number},
                                          {"clipX", K::optional_number},
                                          {"clipY", K::optional_number},
                                          {"clipWidth", K::optional_number},
                                          {"clipHeight", K::optional_number},
                                          {"visible", K::flag}};
constexpr ArgumentSpec kPlay[] = {{"fromSeconds", K::number}, {"rate", K::number}};
constexpr ArgumentSpec kSeek[] = {{"seconds", K::number}, {"exact", K::flag}};
constexpr ArgumentSpec kVolume[] = {{"volume", K::number}, {"muted", K::flag}};
// Here "maxEdge" is an `optional_count`, while `kColorStats` declares the same key as an
// `optional_signed_count`. The contract shows the pages two different kinds, so the entries are
// not interchangeable.
constexpr ArgumentSpec kNativeVideoFrame[] = {{"sourcePath", K::text},
                                              {"projectRootPath", K::optional_text},
                                              {"assetId", K::text},
                                              {"sourceSeconds", K::number},
                                              {"maxEdge", K::optional_count}};
constexpr ArgumentSpec kColorStats[] = {{"path", K::text}, {"maxEdge", K::optional_signed_count}};
constexpr ArgumentSpec kReload[] = {{"reload", K::optional_flag}};
constexpr ArgumentSpec kFolder[] = {{"folder", K::text}};
constexpr ArgumentSpec kTransitionThumbnail[] = {{"pluginId", K::text},
                                                 {"frames", K::optional_signed_count},
                                                 {"width", K::optional_signed_count},
                                                 {"height", K::optional_signed_count}};
constexpr ArgumentSpec kAudioPlugin[] = {
    {"path", K::text}, {"startSeconds", K::number}, {"durationSeconds", K::number}};
// The third field names the record type of a structured argument. `command_contract_json` writes
// it only when it is not empty, so this entry becomes
// {"key":"request","kind":"record","optional":false,"record":"PixelTrackingRequest"}, while
// entries of plain kinds have no "record" key.
constexpr ArgumentSpec kPixelTracking[] = {{"request", K::record, "PixelTrackingRequest"}};
// Shared by `cancel_pixel_tracking` and `cancel_reframe_analysis`. The shot boundary analysis has
// no cancel row in the table.
constexpr ArgumentSpec kRequestId[] = {{"requestId", K::text}};
constexpr ArgumentSpec kReframe[] = {{"request", K::record, "ReframeAnalysisRequest"}};
constexpr ArgumentSpec kShotBoundaries[] = {{"request", K::record, "ShotBoundaryAnalysisRequest"}};

constexpr ArgumentSpec kColorPanel[] = {{"color", K::text}, {"requestId", K::text}};
constexpr ArgumentSpec kContents[] = {{"contents", K::text}};
constexpr ArgumentSpec kLibrary[] = {{"library", K::json_document}};
constexpr ArgumentSpec kPackKind[] = {{"packId", K::text}, {"kind", K::text}};
constexpr ArgumentSpec kCacheKey[] = {{"cacheKey", K::text}};
constexpr ArgumentSpec kPoster[] = {{"cacheKey", K::text}, {"positionRatio", K::number}};
// For a `record_list` the record name describes one element of the list, not the list as a whole.
constexpr ArgumentSpec kPortableAssets[] = {{"packId", K::text},
                                            {"assets", K::record_list, "PortableTextPackPreviewAsset"}};

// The host is optional for the connection check, the media list and the download, but required in
// `kHostSource`, which serves the camera thumbnail and preview stream commands.
constexpr ArgumentSpec kHost[] = {{"host", K::optional_text}};
constexpr ArgumentSpec kCameraMedia[] = {{"host", K::optional_text}, {"storageId", K::optional_text}};
constexpr ArgumentSpec kCameraDownload[] = {{"host", K::optional_text},
                                            {"sourceUrl", K::text},
                                            {"fileName", K::text},
                                            {"projectRootPath", K::optional_text},
                                            {"destinationDirectory", K::optional_text}};
constexpr ArgumentSpec kHostSource[] = {{"host", K::text}, {"sourceUrl", K::text}};
constexpr ArgumentSpec kStreamId[] = {{"streamId", K::optional_text}};
constexpr ArgumentSpec kProjectRootPath[] = {{"projectRootPath", K::optional_text}};
constexpr ArgumentSpec kDirectory[] = {{"directory", K::text}};
// The two source values are required and the two destination values optional, so the list alone
// does not guarantee that a call says where to import to.
constexpr ArgumentSpec kUsbImport[] = {{"sourceDirectory", K::text},
                                       {"sourcePath", K::text},
                                       {"projectRootPath", K::optional_text},
                                       {"destinationDirectory", K::optional_text}};

// `reveal` may be omitted, whereas `allowDowngrade` in the next list is a plain `flag` and must be
// sent with each install call.
constexpr ArgumentSpec kProblemReport[] = {
    {"description", K::text}, {"frontendLog", K::text}, {"projectSummary", K::text}, {"reveal", K::optional_flag}};
constexpr ArgumentSpec kInstallUpdate[] = {{"release", K::record, "AppRelease"}, {"allowDowngrade", K::flag}};

// Stands for "no arguments". It is the default of the first two builders. Raw-body rows use it
// too, so the contract shows them with an empty argument list and `rawBody` true, although their
// values travel in request headers.
constexpr std::span<const ArgumentSpec> kNone{};

// Builds a row for `R::interface`. The fields after `inject` are left to the defaults of
// `CommandSpec`, so a command that needs a failure text or a raw body cannot be written with this
// builder.
constexpr CommandSpec interface_command(std::string_view group, std::string_view name, unsigned inject,
                                        std::span<const ArgumentSpec> arguments = kNone) {
  return {name, group, arguments, R::interface, inject};
}
// Differs from `interface_command` only in the thread, `R::background`. It takes no failure text
// either; rows with one use `R::background_pool`.
constexpr CommandSpec background_command(std::string_view group, std::string_view name, unsigned inject,
                                         std::span<const ArgumentSpec> arguments = kNone) {
  return {name, group, arguments, R::background, inject};
}
// `arguments` has no default here because `task_failure` follows it without one, so a pool command
// without arguments passes `kNone` explicitly, as `list_system_font_families` does. The failure
// text is a template whose `{}` marks the place of the detail: "cache status task failed: {}" puts
// words before it, while a bare "{}" adds none.
constexpr CommandSpec pool_command(std::string_view group, std::string_view name, unsigned inject,
                                   std::span<const ArgumentSpec> arguments, std::string_view task_failure) {
  return {name, group, arguments, R::background_pool, inject, TaskFailure::prefixed, task_failure};
}

// Group names go into the contract as they are written, so changing one changes what the pages
// read. The second constant is called `kProjectGroup` because `kProject` is already an argument
// list.
constexpr std::string_view kShell = "shell";
constexpr std::string_view kProjectGroup = "project";
constexpr std::string_view kPreview = "preview";
constexpr std::string_view kTitles = "titles";
constexpr std::string_view kCamera = "camera";
constexpr std::string_view kUpdate = "update";

// Row order is meaningful: `command_index` returns the position and the contract lists commands in
// the same order. `std::to_array` deduces the length, so `LengthBuckets` grows with the table.
// `inject` is a bit set, which is why rows join values with `|`. Rows written out as `CommandSpec`
// are those no builder covers: the three raw-body commands, whose last field is true, and
// `transition_thumbnail`, which has its own `TaskFailure` value. Names must be unique, because
// `find_command` stops at the first match.
constexpr auto kTable = std::to_array<CommandSpec>({
    // Application shell
    interface_command(kShell, "set_editor_window_title", inj::app, kTitle),
    interface_command(kShell, "take_pending_project_open_files", inj::none),

    // Project files and media backend
    interface_command(kProjectGroup, "load_project", inj::app, kProjectId),
    interface_command(kProjectGroup, "open_project_file", inj::none),
    interface_command(kProjectGroup, "set_editor_project_file_path", inj::project_file_state, kOptionalPath),
    interface_command(kProjectGroup, "load_project_file_path", inj::none, kPath),
    interface_command(kProjectGroup, "save_project_file", inj::app, kProject),
    interface_command(kProjectGroup, "save_project_file_as", inj::app, kProject),
    interface_command(kProjectGroup, "save_project_file_path", inj::app, kPathProject),
    interface_command(kProjectGroup, "autosave_project_file", inj::app, kProject),
    interface_command(kProjectGroup, "list_project_recovery_versions", inj::app, kProjectPath),
    interface_command(kProjectGroup, "load_project_recovery_version", inj::app, kRecoveryVersion),
    interface_command(kProjectGroup, "record_recent_project_file", inj::app, kPath),
    interface_command(kProjectGroup, "probe_keyframe_interval", inj::none, kSourcePath),
    interface_command(kProjectGroup, "import_media_files", inj::app, kImportFiles),
    pool_command(kProjectGroup, "import_media_paths", inj::app, kImportPaths, "媒體匯入背景工作失敗：{}"),
    // The recording travels as the request body, behind the document; the other arguments in headers.
    CommandSpec{"save_voiceover_recording", kProjectGroup, kNone, R::interface, inj::app, TaskFailure::none, {}, true},
    pool_command(kProjectGroup, "create_video_proxy", inj::none, kVideoProxy, "影片代理檔背景工作失敗：{}"),
    pool_command(kProjectGroup, "generate_filmstrip", inj::app, kFilmstrip, "filmstrip background task failed: {}"),
    pool_command(kProjectGroup, "extract_freeze_frame", inj::none, kFreezeFrame, "靜止畫格背景工作失敗：{}"),
    pool_command(kProjectGroup, "ensure_audio_waveform", inj::none, kWaveform, "音訊波形背景工作失敗：{}"),
    pool_command(kProjectGroup, "get_cache_status", inj::none, kMaxSizeGb, "cache status task failed: {}"),
    pool_command(kProjectGroup, "enforce_cache_limit", inj::none, kMaxSizeGb, "cache cleanup task failed: {}"),
    interface_command(kProjectGroup, "export_srt_file", inj::app, kSuggestedNameContent),
    interface_command(kProjectGroup, "export_srt_file_to", inj::none, kPathContent),
    interface_command(kProjectGroup, "import_srt_file", inj::none),
    interface_command(kProjectGroup, "save_image_file", inj::none, kPathBytes),
    interface_command(kProjectGroup, "choose_export_directory", inj::none, kInitialPath),
    interface_command(kProjectGroup, "reveal_in_finder", inj::none, kPath),
    interface_command(kProjectGroup, "list_ai_gen_libraries", inj::app | inj::ai_gen_library_state),
    interface_command(kProjectGroup, "create_ai_gen_library", inj::app | inj::ai_gen_library_state, kCreateLibrary),
    interface_command(kProjectGroup, "set_active_ai_gen_library", inj::app | inj::ai_gen_library_state, kLibraryId),
    interface_command(kProjectGroup, "import_ai_gen_library_assets", inj::app | inj::ai_gen_library_state,
                      kLibraryAssets),
    interface_command(kProjectGroup, "media_engine_status", inj::none),
    interface_command(kProjectGroup, "local_service_token", inj::app),

    // Preview, effects and video analysis
    background_command(kPreview, "native_preview_attach", inj::window, kBackground),
    background_command(kPreview, "native_preview_detach", inj::none),
    background_command(kPreview, "native_preview_available", inj::none),
    background_command(kPreview, "native_preview_set_timeline", inj::none, kPlan),
    background_command(kPreview, "native_preview_set_frame", inj::none, kPreviewFrame),
    background_command(kPreview, "native_preview_play", inj::none, kPlay),
    background_command(kPreview, "native_preview_pause", inj::none),
    background_command(kPreview, "native_preview_seek", inj::none, kSeek),
    background_command(kPreview, "native_preview_refresh", inj::none),
    background_command(kPreview, "native_preview_set_volume", inj::none, kVolume),
    background_command(kPreview, "native_preview_state", inj::none),
    interface_command(kPreview, "native_modifier_keys", inj::none),
    interface_command(kPreview, "native_video_decoder_capabilities", inj::none),
    pool_command(kPreview, "prepare_native_video_frame", inj::none, kNativeVideoFrame, "原生解碼工作無法完成：{}"),
    background_command(kPreview, "native_image_color_stats", inj::none, kColorStats),
    background_command(kPreview, "list_native_effect_plugins", inj::none, kReload),
    background_command(kPreview, "validate_native_effect_plugin", inj::none, kFolder),
    CommandSpec{"run_native_effect_frame", kPreview, kNone, R::background_pool, inj::raw, TaskFailure::prefixed,
                "外掛工作中斷：{}", true},
    background_command(kPreview, "list_transition_plugins", inj::none, kReload),
    background_command(kPreview, "validate_transition_plugin", inj::none, kFolder),
    CommandSpec{"transition_thumbnail", kPreview, kTransitionThumbnail, R::background_pool, inj::none,
                TaskFailure::transition_thumbnail},
    interface_command(kPreview, "list_effect_plugins", inj::app),
    CommandSpec{"run_effect_plugin_frame", kPreview, kNone, R::background_pool, inj::app | inj::raw,
                TaskFailure::prefixed, "外掛工作中斷：{}", true},
    pool_command(kPreview, "analyze_audio_plugin", inj::none, kAudioPlugin, "{}"),
    pool_command(kPreview, "analyze_pixel_tracking", inj::app, kPixelTracking, "影像追蹤工作無法完成：{}"),
    interface_command(kPreview, "cancel_pixel_tracking", inj::none, kRequestId),
    pool_command(kPreview, "analyze_reframe_subjects", inj::app, kReframe, "構圖分析無法完成：{}"),
    interface_command(kPreview, "cancel_reframe_analysis", inj::none, kRequestId),
    pool_command(kPreview, "analyze_shot_boundaries", inj::none, kShotBoundaries, "影片剪接點分析無法完成：{}"),

    // Titles: text packs, style presets and text studio
    pool_command(kTitles, "list_system_font_families", inj::none, kNone, "system font lookup task failed: {}"),
    pool_command(kTitles, "list_system_font_faces", inj::none, kNone, "system font face lookup task failed: {}"),
    interface_command(kTitles, "open_system_color_panel", inj::app, kColorPanel),
    background_command(kTitles, "open_text_studio_window", inj::app),
    interface_command(kTitles, "close_text_studio_window", inj::app),
    interface_command(kTitles, "factory_styles_status", inj::none),
    interface_command(kTitles, "factory_styles_load", inj::none),
    interface_command(kTitles, "factory_styles_save", inj::none, kContents),
    interface_command(kTitles, "load_installed_text_packs", inj::app),
    interface_command(kTitles, "save_installed_text_packs", inj::app, kLibrary),
    interface_command(kTitles, "import_text_pack_file", inj::none),
    interface_command(kTitles, "export_text_pack_file", inj::none, kSuggestedNameContent),
    interface_command(kTitles, "choose_text_pack_preview_asset", inj::app, kPackKind),
    pool_command(kTitles, "read_text_pack_preview_asset", inj::app, kCacheKey, "text pack read task failed: {}"),
    interface_command(kTitles, "remove_text_pack_preview_asset", inj::app, kCacheKey),
    interface_command(kTitles, "resolve_text_pack_preview_asset", inj::app, kCacheKey),
    interface_command(kTitles, "inspect_text_pack_preview_asset", inj::app, kCacheKey),
    pool_command(kTitles, "generate_text_pack_poster_from_motion", inj::app, kPoster,
                 "text pack poster task failed: {}"),
    pool_command(kTitles, "install_text_pack_portable_preview_assets", inj::app, kPortableAssets,
                 "text pack install task failed: {}"),

    // Luna camera import
    pool_command(kCamera, "check_luna_camera_connection", inj::none, kHost, "Luna 連線檢查無法完成：{}"),
    interface_command(kCamera, "open_luna_wifi_settings", inj::none),
    pool_command(kCamera, "list_luna_camera_media", inj::app, kCameraMedia, "Luna 素材清單背景工作失敗：{}"),
    pool_command(kCamera, "download_luna_camera_media", inj::app, kCameraDownload, "Luna 素材下載背景工作失敗：{}"),
    pool_command(kCamera, "create_luna_camera_thumbnail", inj::app, kHostSource, "Luna 縮圖背景工作失敗：{}"),
    pool_command(kCamera, "start_luna_camera_preview_stream", inj::app, kHostSource, "Luna 串流預覽背景工作失敗：{}"),
    interface_command(kCamera, "stop_luna_camera_preview_stream", inj::app, kStreamId),
    interface_command(kCamera, "default_luna_import_directory", inj::app, kProjectRootPath),
    interface_command(kCamera, "choose_luna_import_directory", inj::none, kInitialPath),
    interface_command(kCamera, "list_luna_usb_volumes", inj::none),
    interface_command(kCamera, "choose_luna_usb_directory", inj::none, kInitialPath),
    background_command(kCamera, "list_luna_usb_media", inj::none, kDirectory),
    pool_command(kCamera, "create_luna_usb_thumbnail", inj::app, kSourcePath, "USB 縮圖背景工作失敗：{}"),
    pool_command(kCamera, "start_luna_usb_preview_stream", inj::app, kSourcePath, "USB 預覽背景工作失敗：{}"),
    pool_command(kCamera, "import_luna_usb_media", inj::app, kUsbImport, "USB 素材匯入背景工作失敗：{}"),

    // App update and problem reports
    interface_command(kUpdate, "pending_crash_reports", inj::none),
    interface_command(kUpdate, "acknowledge_crash_reports", inj::none),
    interface_command(kUpdate, "create_problem_report", inj::app, kProblemReport),
    interface_command(kUpdate, "fetch_app_update_feed", inj::app),
    pool_command(kUpdate, "install_app_update", inj::app, kInstallUpdate, "{}"),
});

// Set by `load_project` (12) and `install_text_pack_portable_preview_assets` (41). `kLongestName`
// also sizes the bucket table. A new name outside the range needs the matching bound moved.
constexpr std::size_t kShortestName = 12;
constexpr std::size_t kLongestName = 41;

// Checked at compile time because a name outside the bounds would be listed in the table and the
// contract but could not be found: `make_buckets` places no name longer than the upper bound, and
// `find_command` refuses shorter ones before it looks.
constexpr bool names_within_bounds() {
  for (const auto& spec : kTable) {
    if (spec.name.size() < kShortestName || spec.name.size() > kLongestName) return false;
  }
  return true;
}
// The numbers in the message are plain text, so change them together with the two constants.
static_assert(names_within_bounds(), "every command name is 12 to 41 bytes long");

// Table positions bucketed by name length, so a lookup compares only names of the same length.
struct LengthBuckets {
  // Lengths 0 to 41 need 42 entries, and one more closes the last bucket, so that `start[L + 1]`
  // can also be read for L = 41.
  std::array<std::uint8_t, kLongestName + 2> start{};  // bucket of length L: [start[L], start[L+1])
  // Holds row positions, not names. Positions and bucket ends are stored in one byte, which limits
  // the table to 255 rows; beyond that the casts in `make_buckets` would wrap.
  std::array<std::uint8_t, kTable.size()> order{};
};

// Makes one pass over the table for each length and appends the matching rows, so names of equal
// length keep their table order. The repeated passes cost nothing at run time, since the result is
// a constant. For example, the only 12-byte name is row 2, so `order[0]` is 2; the 15-byte names
// in rows 23, 25 and 26 follow in `order[1]` to `order[3]`.
constexpr LengthBuckets make_buckets() {
  LengthBuckets buckets;
  std::size_t next = 0;
  for (std::size_t length = 0; length <= kLongestName; ++length) {
    // Recorded before the rows of this length are added, so a length without names gets an empty
    // bucket. No name has 13 or 14 bytes, so `start[13]`, `start[14]` and `start[15]` are all 1.
    buckets.start[length] = static_cast<std::uint8_t>(next);
    for (std::size_t i = 0; i < kTable.size(); ++i) {
      if (kTable[i].name.size() == length) buckets.order[next++] = static_cast<std::uint8_t>(i);
    }
  }
  // The loop writes only the beginnings of buckets; this entry is the end of the longest one and
  // equals the number of rows placed. Without it, that bucket would end at 0 and its names could
  // not be found.
  buckets.start[kLongestName + 1] = static_cast<std::uint8_t>(next);
  return buckets;
}
// Being `constexpr`, this is evaluated by the compiler, so a write past the end of `order` would
// stop the build, and no start-up code has to run before the first lookup.
constexpr LengthBuckets kBuckets = make_buckets();

}  // namespace

// Supplies the "optional" value of each argument in the pages' contract. A kind that may be left
// out has to be listed here as well as in `argument_kind_name`.
bool argument_is_optional(ArgumentKind kind) noexcept {
  switch (kind) {
    case ArgumentKind::optional_text:
    case ArgumentKind::optional_flag:
    case ArgumentKind::optional_number:
    case ArgumentKind::optional_count:
    case ArgumentKind::optional_signed_count:
    case ArgumentKind::colour:
      return true;
    // Covers the required kinds, including records, lists and documents. A newly added kind also
    // lands here without a compiler warning and counts as required until it gets its own case.
    default:
      return false;
  }
}

// The span views the static table itself, so callers may keep it, or pointers to its elements, for
// as long as the program runs.
std::span<const CommandSpec> command_table() noexcept { return kTable; }

// Finds a row by exact, case-sensitive name and returns null when there is none. The pointer
// refers to the table's own element, which is what `command_index` needs.
const CommandSpec* find_command(std::string_view name) noexcept {
  // Has to come before the buckets are read: a 42-byte name would otherwise index `start[43]`, one
  // past the end of the array. For names that are too short, including the empty one, it only
  // saves the walk, as their buckets are empty.
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  // Walks one bucket. For "export_srt_file" (15 bytes) it runs from `start[15]` = 1 to `start[16]`
  // = 4 and matches at once on row 23; an unknown 15-byte name costs three comparisons, and a
  // 13-byte one costs none.
  for (std::size_t i = kBuckets.start[name.size()]; i < kBuckets.start[name.size() + 1]; ++i) {
    const CommandSpec& spec = kTable[kBuckets.order[i]];
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Subtracts addresses, so `spec` must be an element of this table, reached through `find_command`
// or `command_table`. A copied `CommandSpec` has an unrelated address and gives a meaningless
// result. The value is the row's position, not its place in a length bucket: `load_project` gives
// 2.
std::size_t command_index(const CommandSpec& spec) noexcept { return static_cast<std::size_t>(&spec - kTable.data()); }

}  // namespace korvel::app
