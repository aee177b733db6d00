#pragma once

#include "pages/asset_table.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::pages {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  [[nodiscard]] std::string text() const;  // "0.3.630"
  // Parses "MAJOR.MINOR.PATCH" (digits only).
  [[nodiscard]] static std::expected<SemanticVersion, std::string> parse(std::string_view text);
};

// The identity the program reports for itself.
struct ProductInfo {
  std::string name;         // "Korvel Brisk Trim"
  SemanticVersion version;  // 0.3.630
  std::string authors;
  std::string description;   // "AI-assisted video editor"
  std::string program_name;  // "korvel_ai_basic_editor"
};

struct LogicalSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// How one configured window is built. Sizes are logical points.
struct WindowSpec {
  std::string label;  // "main"
  bool create_at_start = true;
  std::string page;                     // "index.html" of the embedded pages
  std::string title;                    // "柯維迅裁"
  LogicalSize inner_size;               // 1600 × 900
  LogicalSize min_inner_size;           // 1100 × 720
  std::optional<LogicalSize> max_size;  // none
  bool centered = false;
  bool maximized = true;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool fullscreen = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool title_bar_visible = true;  // standard title-bar style
  bool hidden_title = true;       // the title text is not drawn in the title bar
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;
  bool file_drop_enabled = true;       // dropped files are delivered to the program
  bool background_throttling = false;  // the page keeps timers and drawing while hidden
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool javascript = true;
  bool link_previews = true;
  bool autofill = true;
  bool devtools = false;
};

// The folders the asset scheme may serve files from. Each root is absolute and canonical; a file
// is allowed when its canonical path lies below one of them.
class AssetScope {
 public:
  AssetScope() = default;
  explicit AssetScope(std::vector<std::filesystem::path> roots);

  // The canonical path of `requested` when it is absolute, has no "." or ".." segment, exists, is a
  // readable regular file and lies inside the scope (links are resolved first, so a link that leads
  // outside is refused); otherwise the reason it is refused. The same check as the media endpoint's.
  [[nodiscard]] std::expected<std::filesystem::path, std::string> check(const std::filesystem::path& requested) const;
  [[nodiscard]] const std::vector<std::filesystem::path>& roots() const noexcept { return roots_; }

 private:
  std::vector<std::filesystem::path> roots_;
};

struct AssetProtocolSettings {
  bool enabled = true;
  std::vector<std::string> scope_patterns;  // "$HOME/**", "$TEMP/**", "/media/**", …
  AssetScope scope;                         // the patterns with their variables expanded
};

// Where a calling page comes from: the program's own pages (or the development server) are local.
enum class PageOrigin { local, remote };

// One grant of a built-in framework operation.
struct Grant {
  std::vector<std::string> windows;   // window-label patterns ("*" matches any run of characters)
  std::vector<std::string> webviews;  // web-view label patterns; none
  bool local = true;                  // applies to local pages only
};

// Built-in framework operations a page may call, keyed "module:operation" (e.g.
// "window:set_fullscreen"), each with the grants that allow it. Built once, then read-only.
class GrantTable {
 public:
  GrantTable() = default;
  explicit GrantTable(std::map<std::string, std::vector<Grant>, std::less<>> grants) : grants_(std::move(grants)) {}

  // Allowed when the operation has a grant whose window pattern matches `window_label` and whose
  // context matches `origin`; otherwise "<module>.<operation> not allowed …".
  [[nodiscard]] std::expected<void, std::string> check(std::string_view module, std::string_view operation,
                                                       std::string_view window_label,
                                                       PageOrigin origin = PageOrigin::local) const;
  [[nodiscard]] const std::vector<Grant>* grants_for(std::string_view module, std::string_view operation) const;
  [[nodiscard]] const std::map<std::string, std::vector<Grant>, std::less<>>& all() const noexcept { return grants_; }

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
};

// The built-in modules' permissions: per module, every operation it offers (each has an allow and
// a deny permission) and its default set. Only used to resolve the capability into the grants.
struct PermissionCatalogue {
  struct Module {
    std::string name;
    std::vector<std::string> operations;
    std::vector<std::string> default_set;
    bool in_core_default = true;  // part of the framework's core default set
  };
  std::vector<Module> modules;
};

// The one capability: which windows it applies to and which permissions it grants, by name
// ("core:default", "core:window:allow-set-fullscreen", "dialog:allow-open", …).
struct WindowCapability {
  std::string identifier;
  std::vector<std::string> windows;  // "main", "text-studio"
  bool local = true;
  std::vector<std::string> permissions;
};

struct ProgramSettings {
  std::string product_name;                            // "Korvel Brisk Trim"
  std::string version;                                 // "0.3.630"
  std::string identifier;                              // reverse-domain identifier
  std::vector<WindowSpec> windows;                     // exactly one: "main"
  std::optional<std::string> content_security_policy;  // none
  AssetProtocolSettings asset_protocol;
  std::vector<WindowCapability> capabilities;  // one
  std::string dev_url;                         // "http://127.0.0.1:5173/"
  std::string frontend_dist;                   // the built pages folder the table is made from
  std::vector<std::string> bundle_icons;
};

// Straight-alpha RGBA, 8 bits a channel, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
};

// The program's fixed configuration, built once at start and never changed. Read from any
// thread without locks.
struct AppContext {
  ProgramSettings settings;
  const AssetTable* assets = nullptr;  // lives for the whole run
  RgbaImage default_window_icon;       // 32 × 32
  ProductInfo product_info;
  GrantTable grants;
  PermissionCatalogue catalogue;

  // The configured window with this label, or nothing.
  [[nodiscard]] const WindowSpec* window(std::string_view label) const noexcept;
};

// Builds the context from constants and the given asset table. Reads nothing from disk except the
// real locations of the scope folders ($HOME, the temporary folder, the mount folders).
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(const AssetTable& assets);
// The same with the table embedded in this program.
[[nodiscard]] std::expected<AppContext, std::string> build_app_context();

}  // namespace korvel::pages
