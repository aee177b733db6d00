/*
 * Builds the program's fixed configuration in one pass and answers questions about it afterwards.
 * build_app_context parses the version macro, fills the settings from constants, draws the icon
 * and then resolves the capability's permission names against the module catalogue, so both must
 * be in place before the grants are made. A malformed version or an unknown permission ends the
 * build with an error text. Later, GrantTable::check decides on operations by window label and
 * page origin, and AssetScope::check decides on file paths by the resolved roots.
 */
#include "pages/app_context.h"

#include "platform/shell/media_server.h"
#include "platform/system/paths.h"

#include <fmt/format.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#ifndef KORVEL_VERSION
#error "KORVEL_VERSION must name the program version"
#endif
#ifndef KORVEL_PAGES_WEB_DIR
#define KORVEL_PAGES_WEB_DIR ""
#endif

namespace korvel::pages {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kProductName = "Korvel Brisk Trim";

// The built-in modules, every operation each offers, and each module's default set. The default
// sets allow the modules' queries and their event, image, menu, path, resource and tray
// operations, but no window or web-view setters apart from the maximise toggle and the inspector
// toggle, and no hiding or showing of the program.
PermissionCatalogue make_catalogue() {
  using Ops = std::vector<std::string>;
  // Operation names are spelled with underscores here, because resolve_grants compares them with
  // permission names whose hyphens it has replaced.
  PermissionCatalogue catalogue;
  const Ops app_defaults = {"bundle_type",       "identifier",       "name",
                            "register_listener", "remove_listener",  "supports_multiple_windows",
                            "version",           "framework_version"};
  // The full list starts as a copy of the defaults, so each default operation can also be named by
  // an allow or deny permission; resolve_grants looks those up in the full list only.
  Ops app_ops = app_defaults;
  app_ops.insert(app_ops.end(),
                 {"app_hide", "app_show", "default_window_icon", "set_app_theme", "set_dock_visibility"});
  catalogue.modules.push_back({"app", app_ops, app_defaults, true});

  const Ops event_ops = {"emit", "emit_to", "listen", "unlisten"};
  // One list serves as both operations and default set, so the module's default permission grants
  // everything it offers.
  catalogue.modules.push_back({"event", event_ops, event_ops, true});

  const Ops image_ops = {"from_bytes", "from_path", "new", "rgba", "size"};
  catalogue.modules.push_back({"image", image_ops, image_ops, true});

  const Ops menu_ops = {"append",
                        "create_default",
                        "get",
                        "insert",
                        "is_checked",
                        "is_enabled",
                        "items",
                        "new",
                        "popup",
                        "prepend",
                        "remove",
                        "remove_at",
                        "set_accelerator",
                        "set_as_app_menu",
                        "set_as_help_menu_for_nsapp",
                        "set_as_window_menu",
                        "set_as_windows_menu_for_nsapp",
                        "set_checked",
                        "set_enabled",
                        "set_icon",
                        "set_text",
                        "text"};
  catalogue.modules.push_back({"menu", menu_ops, menu_ops, true});

  const Ops path_ops = {"basename", "dirname",   "extname", "is_absolute",
                        "join",     "normalize", "resolve", "resolve_directory"};
  catalogue.modules.push_back({"path", path_ops, path_ops, true});

  catalogue.modules.push_back({"resources", {"close"}, {"close"}, true});

  const Ops tray_ops = {"get_by_id",
                        "new",
                        "remove_by_id",
                        "set_icon",
                        "set_icon_as_template",
                        "set_icon_with_as_template",
                        "set_menu",
                        "set_show_menu_on_left_click",
                        "set_temp_dir_path",
                        "set_title",
                        "set_tooltip",
                        "set_visible"};
  catalogue.modules.push_back({"tray", tray_ops, tray_ops, true});

  const Ops webview_defaults = {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"};
  Ops webview_ops = webview_defaults;
  webview_ops.insert(webview_ops.end(),
                     {"create_webview", "create_webview_window", "set_webview_focus", "set_webview_position",
                      "set_webview_size", "set_webview_zoom", "webview_close", "reparent", "print"});
  // Creating, moving, closing and printing are in the full list but not in the default set, so
  // "core:default" leaves them out and each needs an allow permission of its own.
  catalogue.modules.push_back({"webview", webview_ops, webview_defaults, true});

  const Ops window_defaults = {
      "activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"};
  Ops window_ops = window_defaults;
  window_ops.insert(window_ops.end(), {"center",
                                       "close",
                                       "create",
                                       "destroy",
                                       "hide",
                                       "maximize",
                                       "minimize",
                                       "set_always_on_top",
                                       "set_decorations",
                                       "set_focus",
                                       "set_fullscreen",
                                       "set_position",
                                       "set_resizable",
                                       "set_size",
                                       "set_title",
                                       "set_title_bar_style",
                                       "show",
                                       "start_dragging",
                                       "toggle_maximize",
                                       "unmaximize",
                                       "unminimize"});
  // The operations added above are valid permission names but stay refused until a capability
  // names them, as make_capability does for set_fullscreen.
  catalogue.modules.push_back({"window", window_ops, window_defaults, true});

  // The dialog facility is not part of the core default set; its operations are granted one by one.
  catalogue.modules.push_back({"dialog", {"ask", "confirm", "message", "open", "save"}, {}, false});
  return catalogue;
}

// The labels are matched against the calling window in GrantTable::check. Each permission must
// name a module and operation from make_catalogue, or the context is not built.
// allow-is-fullscreen names an operation that the window default set already holds, so it ends up
// with two equal grants, which does no harm because one match is enough.
WindowCapability make_capability() {
  return {"main-capability",
          {"main", "text-studio"},
          true,
          {"core:default", "core:window:allow-set-fullscreen", "core:window:allow-set-title-bar-style",
           "core:window:allow-start-dragging", "core:window:allow-is-fullscreen", "dialog:allow-open",
           "dialog:allow-save", "dialog:allow-message"}};
}

// Turns the action part of a permission into the catalogue's spelling: "set-title-bar-style"
// becomes "set_title_bar_style".
std::string permission_operation(std::string_view name) {
  std::string op(name);
  std::replace(op.begin(), op.end(), '-', '_');
  return op;
}

// Resolves the capability's permissions against the catalogue: each permission adds one grant per
// operation it allows; deny permissions remove the operation again.
std::expected<GrantTable, std::string> resolve_grants(const PermissionCatalogue& catalogue,
                                                      const WindowCapability& capability) {
  std::map<std::string, std::vector<Grant>, std::less<>> grants;
  std::vector<std::string> denied;
  // Windows and origin belong to the capability as a whole, so this one value is copied for each
  // operation it allows.
  const Grant grant{capability.windows, {}, capability.local};
  const auto find_module = [&](std::string_view name) -> const PermissionCatalogue::Module* {
    for (const auto& module : catalogue.modules) {
      if (module.name == name) return &module;
    }
    return nullptr;
  };
  const auto allow = [&](const PermissionCatalogue::Module& module, const std::string& op) {
    grants[module.name + ":" + op].push_back(grant);
  };

  for (const std::string& permission : capability.permissions) {
    std::string_view rest = permission;
    // Must come before the split below: with its prefix removed this name would be a bare
    // "default" without a colon and be refused as malformed.
    if (rest == "core:default") {
      for (const auto& module : catalogue.modules) {
        if (!module.in_core_default) continue;
        for (const auto& op : module.default_set) allow(module, op);
      }
      continue;
    }
    // The prefix is optional. "core:window:allow-set-fullscreen" becomes
    // "window:allow-set-fullscreen" and splits into "window" and "allow-set-fullscreen", while
    // "dialog:allow-open" splits as it stands.
    if (rest.starts_with("core:")) rest.remove_prefix(5);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::unexpected("malformed permission " + permission);
    const PermissionCatalogue::Module* module = find_module(rest.substr(0, colon));
    if (!module) return std::unexpected("unknown permission " + permission);
    const std::string_view action = rest.substr(colon + 1);
    if (action == "default") {
      for (const auto& op : module->default_set) allow(*module, op);
      continue;
    }
    const bool is_allow = action.starts_with("allow-");
    if (!is_allow && !action.starts_with("deny-")) return std::unexpected("unknown permission " + permission);
    // Skips the 6 characters of "allow-" or the 5 of "deny-", so "allow-set-fullscreen" yields
    // "set_fullscreen".
    const std::string op = permission_operation(action.substr(is_allow ? 6 : 5));
    // A misspelt operation stops the build of the context instead of leaving a grant that no call
    // could match.
    if (std::find(module->operations.begin(), module->operations.end(), op) == module->operations.end()) {
      return std::unexpected("unknown permission " + permission);
    }
    if (is_allow)
      allow(*module, op);
    else
      denied.push_back(module->name + ":" + op);
  }
  // Denials wait until all permissions are read, so a deny wins wherever it stands in the list.
  // Erasing the key also drops grants that came from a default set; a key that was never granted
  // is simply not found.
  for (const std::string& key : denied) grants.erase(key);
  return GrantTable(std::move(grants));
}

// The default window icon: a rounded square with a blue-violet gradient and a white play mark,
// drawn at 4×4 samples a pixel.
RgbaImage make_default_icon() {
  // The shapes below use fixed coordinates on a 32-pixel grid, so a new size here needs new
  // bounds, radius and triangle as well.
  constexpr int kSize = 32;
  constexpr int kSamples = 4;
  RgbaImage icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
  const auto inside_square = [](double x, double y) {
    constexpr double lo = 1.0, hi = 31.0, radius = 7.0;
    // The nearest point of the inner square from 8 to 24 serves as the centre of the rounding. At
    // (31, 16) it is (24, 16), a distance of 7, so the point is inside; at (1.5, 1.5) it is (8,
    // 8), about 9.2 away, so the corner is cut off.
    const double cx = std::clamp(x, lo + radius, hi - radius);
    const double cy = std::clamp(y, lo + radius, hi - radius);
    return x >= lo && x <= hi && y >= lo && y <= hi && std::hypot(x - cx, y - cy) <= radius;
  };
  const auto inside_play = [](double x, double y) {
    // Triangle (12,9) (12,23) (24,16).
    if (x < 12.0 || x > 24.0) return false;
    // Half the triangle's height shrinks evenly from 7 at the left edge to 0 at the tip: at x = 18
    // it is 3.5, so y from 12.5 to 19.5 is inside.
    const double half = 7.0 * (24.0 - x) / 12.0;
    return std::abs(y - 16.0) <= half;
  };
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      double coverage = 0.0, white = 0.0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4×4 grid inside the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          const double x = px + (sx + 0.5) / kSamples;
          const double y = py + (sy + 0.5) / kSamples;
          if (!inside_square(x, y)) continue;
          coverage += 1.0;
          if (inside_play(x, y)) white += 1.0;
        }
      }
      constexpr double n = kSamples * kSamples;
      // A pixel outside the square keeps its zero bytes, fully transparent, and the division by
      // coverage below never sees zero.
      if (coverage == 0.0) continue;
      // Runs along the diagonal from 0 at the top left pixel to 1 at the bottom right, where (31 +
      // 31) / 62 = 1.
      const double t = (px + py) / (2.0 * (kSize - 1));
      const double base[3] = {0x25 + t * (0x7c - 0x25), 0x63 + t * (0x3a - 0x63), 0xeb + t * (0xed - 0xeb)};
      // White is weighed against the covered samples, not all 16, because the image holds straight
      // alpha: an edge pixel keeps its full colour and only its alpha drops. With 8 of 16 samples
      // covered, alpha is 127.5, rounded to 128.
      const double w = white / coverage;
      std::uint8_t* out = &icon.pixels[(py * kSize + px) * 4];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(base[c] * (1.0 - w) + 255.0 * w));
      out[3] = static_cast<std::uint8_t>(std::lround(255.0 * coverage / n));
    }
  }
  return icon;
}

// The label ties this window to the capability that lists "main". Fields not set here keep the
// WindowSpec defaults, among them starting maximised.
WindowSpec make_main_window() {
  WindowSpec spec;
  spec.label = "main";
  spec.page = "index.html";
  spec.title = "柯維迅裁";
  spec.inner_size = {1600, 900};
  spec.min_inner_size = {1100, 720};
  return spec;
}

// The folders the asset scheme serves: the home folder, the temporary folder and the folders where
// removable disks are mounted. Each is resolved to its real location; the file-system root is
// never a scope root.
AssetProtocolSettings make_asset_protocol() {
  AssetProtocolSettings settings;
  // These patterns are plain text and are not parsed here. The roots come from the separate folder
  // list below, so a change to one list has to be made in the other too.
  settings.scope_patterns = {"$HOME/**", "$TEMP/**", "/media/**", "/run/media/**", "/mnt/**"};
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  // The lookup fails when, for instance, TMPDIR names something that is not a folder.
  if (ec) temp = "/tmp";
  std::vector<fs::path> roots;
  for (const fs::path& folder :
       {platform::home_dir(), temp, fs::path("/media"), fs::path("/run/media"), fs::path("/mnt")}) {
    // Links are resolved in the part of the path that exists and the rest is kept, so a mount
    // folder that is not there yet can still become a root.
    const fs::path real = fs::weakly_canonical(folder, ec);
    // A home folder of "/" would otherwise open the whole file system to the scheme. A folder that
    // cannot be resolved is left out without failing the build.
    if (ec || !real.is_absolute() || real == real.root_path()) continue;
    // Two folders can resolve to one place, for example when /media links to /run/media; it is
    // then listed once.
    if (std::find(roots.begin(), roots.end(), real) == roots.end()) roots.push_back(real);
  }
  settings.scope = AssetScope(std::move(roots));
  return settings;
}

}  // namespace

std::string SemanticVersion::text() const { return fmt::format("{}.{}.{}", major, minor, patch); }

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  int* parts[] = {&version.major, &version.minor, &version.patch};
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find('.') : rest.size();
    if (end == std::string_view::npos || end == 0) return std::unexpected(fmt::format("invalid version: {}", text));
    const std::string_view digits = rest.substr(0, end);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
    // from_chars reports success for "3-beta" after reading the 3, so the pointer test is what
    // refuses leftover text. A number too large for int comes back through ec.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || *parts[i] < 0) {
      return std::unexpected(fmt::format("invalid version: {}", text));
    }
    rest.remove_prefix(i < 2 ? end + 1 : end);
  }
  return version;
}

AssetScope::AssetScope(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

std::expected<fs::path, std::string> AssetScope::check(const fs::path& requested) const {
  auto resolved = platform::resolve_media_path(requested.native(), roots_);
  if (!resolved)
    return std::unexpected(fmt::format("asset path refused ({}): {}", resolved.error().reason, requested.string()));
  // Lying inside a root does not mean the process may read the file, so that is asked separately,
  // on the resolved path.
  if (::access(resolved->c_str(), R_OK) != 0) {
    return std::unexpected(fmt::format("asset path refused (not readable): {}", requested.string()));
  }
  // Returns the resolved path, not the requested one, so the caller opens the location that was
  // checked.
  return *resolved;
}

std::expected<void, std::string> GrantTable::check(std::string_view module, std::string_view operation,
                                                   std::string_view window_label, PageOrigin origin) const {
  if (const std::vector<Grant>* grants = grants_for(module, operation)) {
    // fnmatch needs a zero-terminated string, which a string_view does not promise.
    const std::string label(window_label);
    for (const Grant& grant : *grants) {
      // A local grant does not count for a remote page, but a later grant in the list still may;
      // one matching grant is enough.
      if (grant.local && origin != PageOrigin::local) continue;
      for (const std::string& pattern : grant.windows) {
        if (::fnmatch(pattern.c_str(), label.c_str(), 0) == 0) return {};
      }
    }
  }
  return std::unexpected(fmt::format("{}.{} not allowed", module, operation));
}

const std::vector<Grant>* GrantTable::grants_for(std::string_view module, std::string_view operation) const {
  // Builds the same "module:operation" key that resolve_grants stored. A null result covers
  // operations that were denied, never granted or do not exist; otherwise the pointer refers into
  // this table and lasts no longer than it.
  const auto it = grants_.find(fmt::format("{}:{}", module, operation));
  return it == grants_.end() ? nullptr : &it->second;
}

const WindowSpec* AppContext::window(std::string_view label) const noexcept {
  for (const WindowSpec& spec : settings.windows) {
    // The pointer refers into settings.windows, so it must not be kept past the context or a
    // change to that list.
    if (spec.label == label) return &spec;
  }
  return nullptr;
}

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  auto version = SemanticVersion::parse(KORVEL_VERSION);
  if (!version) return std::unexpected(version.error());

  AppContext context;
  context.settings.product_name = std::string(kProductName);
  // Written from the parsed numbers, not copied from the macro, so "0.03.1" would be reported as
  // "0.3.1".
  context.settings.version = version->text();
  context.settings.identifier = "com.korvel.brisktrim";
  context.settings.windows = {make_main_window()};
  context.settings.asset_protocol = make_asset_protocol();
  context.settings.capabilities = {make_capability()};
  context.settings.dev_url = "http://127.0.0.1:5173/";
  context.settings.frontend_dist = KORVEL_PAGES_WEB_DIR;
  context.settings.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                   "icons/icon.ico"};
  // Only the address is kept, so the caller's table must outlive the context.
  context.assets = &assets;
  context.default_window_icon = make_default_icon();
  context.product_info = {std::string(kProductName), *version, "Korvel", "AI-assisted video editor",
                          "korvel_ai_basic_editor"};
  context.catalogue = make_catalogue();
  // Reads the catalogue and the first capability, both filled in above; further capabilities would
  // need their grants merged here.
  auto grants = resolve_grants(context.catalogue, context.settings.capabilities.front());
  if (!grants) return std::unexpected(grants.error());
  context.grants = std::move(*grants);
  return context;
}

std::expected<AppContext, std::string> build_app_context() { return build_app_context(embedded_asset_table()); }

}  // namespace korvel::pages
