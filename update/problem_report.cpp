/*
 * Assembles a plain-text problem report from the user's input, system facts, crash logs and
 * service-log tails, then masks known secrets and writes it to a file. Creation runs in a fixed
 * order: text, folder, file, optional reveal, and finally acknowledgement of the crash reports.
 * Sources that cannot be read leave blanks or a placeholder in the text; errors are returned only
 * for creating the folder or writing the file.
 */
#include "update/problem_report.h"

#include "platform/system/atomic_file.h"
#include "platform/system/paths.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"
#include "update/report_masking.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxSystemFileBytes = 4 * 1024 * 1024;
// The four tail limits count bytes, not characters.
constexpr std::size_t kAppCrashTail = 20000;
constexpr std::size_t kSystemCrashTail = 40000;
constexpr std::size_t kServerLogTail = 30000;
constexpr std::size_t kBootstrapLogTail = 8000;
constexpr std::uint64_t kGiB = 1073741824;

// The value after "key" and a colon on the first line that starts with the key (cpuinfo, meminfo).
std::string colon_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.starts_with(key)) {
      const std::size_t colon = line.find(':');
      const std::string_view name = platform::trim_ascii(line.substr(0, colon));
      // The prefix test alone is too loose: key "model" would also accept a "model name" line.
      // Comparing the trimmed name rejects that, and still accepts names padded with tabs before
      // the colon.
      if (colon != std::string_view::npos && name == key)
        return std::string(platform::trim_ascii(line.substr(colon + 1)));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

// A failed read becomes an empty string, which lets read_system_facts try its second os-release
// path and leave other facts blank.
std::string read_whole(const fs::path& path) {
  auto text = platform::read_regular_file(path, kMaxSystemFileBytes);
  return text ? *text : std::string();
}

// Reads a whole file, whatever its size: report tails are taken from every byte.
std::optional<std::string> read_all(const fs::path& path) {
  // O_NONBLOCK keeps the open from hanging if the path is a FIFO without a writer; it changes
  // nothing for regular files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      // A read error discards the bytes gathered so far, so callers never get a partial file.
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Takes the first `count` logs of this kind in list order, so the list must already be newest
// first. An unreadable log still uses up a slot and shows its heading with no content.
std::string crash_entries(const std::vector<CrashLogInfo>& logs, std::string_view kind, std::size_t count,
                          std::size_t limit) {
  std::string text;
  std::size_t taken = 0;
  for (const CrashLogInfo& log : logs) {
    if (log.kind != kind || taken == count) continue;
    ++taken;
    text += "--- " + log.name + " ---\n";
    // A system crash dump is a binary core file: its bytes say nothing in a text report.
    if (auto tail = tail_text(log.path, limit))
      text += tail->find('\0') == std::string::npos ? *tail : "（二進位檔，沒有附上內容）";
    text += "\n";
  }
  return text;
}

}  // namespace

std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = platform::trim_ascii(text.substr(0, end));
    // Advancing before the checks lets `continue` move on to the next line; a last line without a
    // newline leaves the text empty and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The '=' must follow the key directly, so key "VERSION" does not match "VERSION_ID=". The
    // size test keeps the index in range.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string_view raw = line.substr(key.size() + 1);
    std::string value;
    const char quote = !raw.empty() && (raw.front() == '"' || raw.front() == '\'') ? raw.front() : '\0';
    if (quote) raw.remove_prefix(1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (quote && raw[i] == quote) break;
      // Skipping the backslash here, after the quote test, keeps an escaped quote in the value:
      // "a\"b" gives a"b. Inside single quotes a backslash is literal, and a trailing one is kept.
      if (raw[i] == '\\' && quote != '\'' && i + 1 < raw.size()) ++i;
      value.push_back(raw[i]);
    }
    return value;
  }
  return std::nullopt;
}

SystemFacts read_system_facts() {
  SystemFacts facts;
  std::string os = read_whole("/etc/os-release");
  if (os.empty()) os = read_whole("/usr/lib/os-release");
  facts.product_name = os_release_value(os, "NAME").value_or("");
  facts.product_version = os_release_value(os, "VERSION_ID").value_or("");
  utsname names{};
  if (::uname(&names) == 0) facts.build_version = names.release;
  facts.processor = colon_value(read_whole("/proc/cpuinfo"), "model name");
  const std::string total = colon_value(read_whole("/proc/meminfo"), "MemTotal");  // "16318432 kB"
  std::uint64_t kib = 0;
  const auto [end, error] = std::from_chars(total.data(), total.data() + total.size(), kib);
  // The number counts only when exactly " kB" follows it; an empty or differently formed value
  // leaves memory_bytes untouched.
  if (error == std::errc() && std::string_view(end, total.data() + total.size()) == " kB")
    facts.memory_bytes = kib * 1024;
  return facts;
}

// Gives nullopt only when the file cannot be read; an empty file gives empty text. With a limit of
// 20000, a 50000-byte file loses its first 30000 bytes and the notice states that number.
std::optional<std::string> tail_text(const fs::path& path, std::size_t limit) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  if (bytes->size() <= limit) return platform::utf8_lossy(*bytes);
  const std::size_t dropped = bytes->size() - limit;
  return "…（前面省略 " + std::to_string(dropped) + " bytes）\n" +
         platform::utf8_lossy(std::string_view(*bytes).substr(dropped));
}

std::string section(std::string_view title, std::string_view body) {
  const std::string bar(20, '=');
  std::string text = "\n\n" + bar + " " + std::string(title) + " " + bar + "\n";
  // A body of nothing but whitespace counts as empty; any other body is kept untrimmed.
  text += platform::trim(body).empty() ? std::string("（沒有）") : std::string(body);
  return text;
}

std::string problem_report_text(const ProblemReportInput& input, const ProblemReportSources& sources,
                                std::string_view stamp) {
  const SystemFacts& facts = sources.facts;
  std::string text = "柯維迅裁 問題回報\n";
  text += "產生時間：" + std::string(stamp) + "\n";
  text += "App 版本：v" + sources.version + "\n";
  text += "系統：" + facts.product_name + " " + facts.product_version + "（" + facts.build_version + "）\n";
  // Integer division rounds down: 16318432 kB is 16710074368 bytes and prints as 15 GB.
  text += "電腦：" + facts.processor + "｜記憶體 " + std::to_string(facts.memory_bytes / kGiB) + " GB\n";
  text += section("使用者描述", input.description);
  text += section("專案摘要", input.project_summary);
  text += section("畫面上的紀錄（錯誤、當下版面、最近操作）", input.frontend_log);
  // One newest-first list serves both crash sections, so their counts pick the most recent entries
  // of each kind.
  const std::vector<CrashLogInfo> logs = collect_crash_logs(sources.crash_folders);
  text += section("柯維迅裁當機紀錄（最近 3 筆）", crash_entries(logs, "app", 3, kAppCrashTail));
  text += section("系統當機報告（最近 2 筆）", crash_entries(logs, "system", 2, kSystemCrashTail));
  text += section("輸出服務 log（最後一段）", tail_text(sources.server_log, kServerLogTail).value_or(""));
  text += section("輸出服務啟動 log", tail_text(sources.bootstrap_log, kBootstrapLogTail).value_or(""));
  text += "\n";
  // Masking comes last, over the joined text, so the description, front-end log and every log tail
  // pass through it.
  return mask_secrets(text, sources.known_secrets);
}

fs::path problem_report_folder(const fs::path& crash_dir) {
  std::error_code ec;
  const fs::path desktop = platform::user_dir("DESKTOP").value_or(platform::home_dir() / "Desktop");
  // The error_code overload reports a missing desktop as false instead of throwing, which selects
  // the crash folder.
  return fs::is_directory(desktop, ec) ? desktop : crash_dir;
}

std::expected<fs::path, std::string> create_problem_report(const ProblemReportInput& input,
                                                           const ProblemReportSources& sources,
                                                           const std::function<void(const std::string&)>& reveal) {
  const std::string text = problem_report_text(input, sources, local_stamp());
  const fs::path folder = problem_report_folder(sources.crash_folders.app);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  // This second stamp is taken after the text is built, so the file name can be later than the
  // time inside the report.
  const fs::path path = folder / ("柯維迅裁_問題回報_" + local_stamp() + ".txt");
  auto file = platform::AtomicFile::begin(path);
  if (!file) return std::unexpected("寫入回報檔失敗：" + file.error());
  if (auto written = file->write(text); !written) return std::unexpected("寫入回報檔失敗：" + written.error().reason);
  if (auto finished = file->finish(); !finished) return std::unexpected("寫入回報檔失敗：" + finished.error().reason);
  // Reached only once the file is finished, so a failed report leaves the crash reports pending. A
  // failed acknowledgement does not fail the report.
  if (reveal) reveal(path.string());
  (void)acknowledge_crash_reports(sources.crash_folders.app);
  return fs::path(platform::utf8_lossy(path.string()));
}

}  // namespace korvel::update
