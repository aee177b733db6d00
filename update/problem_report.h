#pragma once

#include "update/crash_report.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::update {

// Facts about the machine for a problem report, read from /etc/os-release, uname and /proc. A fact
// that cannot be read is empty (memory 0).
struct SystemFacts {
  std::string product_name;     // NAME of /etc/os-release ("Debian GNU/Linux")
  std::string product_version;  // VERSION_ID ("12")
  std::string build_version;    // the kernel release
  std::string processor;        // the first "model name" of /proc/cpuinfo
  std::uint64_t memory_bytes = 0;
};
[[nodiscard]] SystemFacts read_system_facts();
// The values of an os-release text (quotes and backslash escapes undone).
[[nodiscard]] std::optional<std::string> os_release_value(std::string_view text, std::string_view key);

// The last `limit` bytes of a file as UTF-8 (invalid bytes replaced), with the line
// "…（前面省略 N bytes）" in front when bytes were dropped. Nothing when the file cannot be read.
[[nodiscard]] std::optional<std::string> tail_text(const std::filesystem::path& path, std::size_t limit);

// "\n\n==================== <title> ====================\n" and the body, or "（沒有）" for a
// body of only white space.
[[nodiscard]] std::string section(std::string_view title, std::string_view body);

// What the page sends.
struct ProblemReportInput {
  std::string description;
  std::string frontend_log;
  std::string project_summary;
};

// Where the report's other parts come from.
struct ProblemReportSources {
  std::string version;
  CrashLogFolders crash_folders;
  std::filesystem::path server_log;
  std::filesystem::path bootstrap_log;
  SystemFacts facts;
  // Secrets of this run (the local service's token…) that the report must never show.
  std::vector<std::string> known_secrets;
};

// The whole report text with the given time stamp, its secrets masked (`mask_secrets`): the page's
// texts, the crash logs and the service logs alike.
[[nodiscard]] std::string problem_report_text(const ProblemReportInput& input, const ProblemReportSources& sources,
                                              std::string_view stamp);

// The folder reports are written to: the user's desktop folder (as the XDG user-dirs file names it,
// else "Desktop" under HOME) when it exists, else the crash log folder.
[[nodiscard]] std::filesystem::path problem_report_folder(const std::filesystem::path& crash_dir);

// Writes "柯維迅裁_問題回報_<stamp>.txt" into the report folder, shows it with `reveal` when one is
// given, acknowledges the crash logs, and answers the file's path. Fails only when the folder
// cannot be made or the file cannot be written. Blocking; any thread.
[[nodiscard]] std::expected<std::filesystem::path, std::string> create_problem_report(
    const ProblemReportInput& input, const ProblemReportSources& sources,
    const std::function<void(const std::string&)>& reveal);

}  // namespace korvel::update
