#pragma once

#include <filesystem>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace korvel::platform {

// Where a download of the pages (an exported preset, a saved list) is written: the user picks the
// place in a save dialog over the window that started it, proposed in the downloads folder under
// the name the page suggested. A cancelled dialog cancels the download; the chosen file is
// replaced (the dialog has asked about that already). Interface thread only.
void save_downloads_through_dialog(WebKitWebContext* context);

// The path the save dialog proposes for `suggested`: its last path part only, in `folder`, and
// "download" when nothing of a name is left. Any thread.
[[nodiscard]] std::filesystem::path proposed_download_path(const std::filesystem::path& folder,
                                                           std::string_view suggested);

}  // namespace korvel::platform
