#include "update/crash_report.h"

#include "platform/system/atomic_file.h"
#include "platform/system/paths.h"
#include "platform/system/process.h"
#include "platform/system/text.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>

namespace korvel::update {
namespace {

// Everything the signal path needs is prepared at installation, in fixed buffers, so that writing
// a crash log from a signal handler only calls async-signal-safe functions.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);

char g_version[64];
char g_log_dir[4096];
char g_process_name[16];
long g_utc_offset_seconds = 0;
std::atomic<bool> g_installed{false};
std::terminate_handler g_previous_terminate = nullptr;
struct sigaction g_previous_actions[kSignalCount];
// The thread that has already written its crash log and is now aborting: its SIGABRT adds none.
std::atomic<pid_t> g_logged_thread{0};
std::atomic<int> g_in_signal_handler{0};
alignas(16) char g_alternate_stack[64 * 1024];

pid_t current_thread_id() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void copy_text(char* target, std::size_t capacity, std::string_view text) noexcept {
  const std::size_t n = std::min(capacity - 1, text.size());
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

// A small fixed-size text builder that never allocates.
class FixedText {
 public:
  void add(std::string_view text) noexcept {
    const std::size_t n = std::min(sizeof buffer_ - 1 - size_, text.size());
    std::memcpy(buffer_ + size_, text.data(), n);
    size_ += n;
    buffer_[size_] = '\0';
  }
  void add_number(unsigned long long value, unsigned base = 10, int min_digits = 1) noexcept {
    char digits[32];
    int count = 0;
    do {
      const unsigned digit = static_cast<unsigned>(value % base);
      digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
      value /= base;
    } while (value != 0 && count < 32);
    while (count < min_digits && count < 32) digits[count++] = '0';
    char ordered[32];
    for (int i = 0; i < count; ++i) ordered[i] = digits[count - 1 - i];
    add(std::string_view(ordered, static_cast<std::size_t>(count)));
  }
  [[nodiscard]] std::string_view view() const noexcept { return {buffer_, size_}; }
  [[nodiscard]] const char* c_str() const noexcept { return buffer_; }

 private:
  char buffer_[4096] = {};
  std::size_t size_ = 0;
};

// Local "YYYYmmdd-HHMMSS" from the clock and the offset taken at installation (no time-zone
// lookups, which are not safe in a signal handler).
void add_signal_safe_stamp(FixedText& out) noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_utc_offset_seconds;
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) seconds += 86400, days -= 1;
  // Civil date from days since 1970-01-01.
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  out.add_number(static_cast<unsigned long long>(year), 10, 4);
  out.add_number(static_cast<unsigned long long>(month), 10, 2);
  out.add_number(static_cast<unsigned long long>(day), 10, 2);
  out.add("-");
  out.add_number(static_cast<unsigned long long>(seconds / 3600), 10, 2);
  out.add_number(static_cast<unsigned long long>(seconds / 60 % 60), 10, 2);
  out.add_number(static_cast<unsigned long long>(seconds % 60), 10, 2);
}

// The calling thread's name: "main" for the main thread, the name given to a named thread, or
// "（未命名）" for a thread that only carries the process name it inherited.
void add_thread_name(FixedText& out) noexcept {
  if (current_thread_id() == ::getpid()) {
    out.add("main");
    return;
  }
  char name[17] = {};
  if (::prctl(PR_GET_NAME, name, 0, 0, 0) != 0 || name[0] == '\0' || std::strcmp(name, g_process_name) == 0) {
    out.add("（未命名）");
    return;
  }
  out.add(name);
}

void make_dirs(const char* path) noexcept {
  char partial[sizeof g_log_dir];
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof partial) return;
  for (std::size_t i = 1; i <= length; ++i) {
    if (path[i] == '/' || path[i] == '\0') {
      std::memcpy(partial, path, i);
      partial[i] = '\0';
      ::mkdir(partial, 0700);  // an existing folder, or a failure, is fine
    }
  }
}

void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failed write is skipped; the caller still writes the rest
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Writes one crash log: the six parts in order, then the call stack of the calling thread.
// `message` is null for a fatal error that carried no text. `time` is the stamp of the time line;
// null takes it from the clock, the form a signal handler can use. With a null `time` it makes only
// async-signal-safe calls.
void write_crash_log(std::string_view stamp, const std::string* time, std::string_view place,
                     const std::string_view* message) noexcept {
  make_dirs(g_log_dir);
  FixedText path;
  path.add(g_log_dir);
  path.add("/crash-");
  path.add(stamp);
  path.add(".log");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;

  FixedText head;
  head.add("柯維迅裁 v");
  head.add(g_version);
  head.add(" 發生錯誤（panic）\n");
  write_all(fd, head.view());

  FixedText time_line;
  time_line.add("時間：");
  if (time)
    time_line.add(*time);
  else
    add_signal_safe_stamp(time_line);
  time_line.add("\n");
  write_all(fd, time_line.view());

  FixedText thread_line;
  thread_line.add("執行緒：");
  add_thread_name(thread_line);
  thread_line.add("\n");
  write_all(fd, thread_line.view());

  FixedText place_line;
  place_line.add("位置：");
  place_line.add(place);
  place_line.add("\n");
  write_all(fd, place_line.view());

  FixedText message_line;
  message_line.add("訊息：");
  message_line.add(message ? *message : std::string_view("（沒有訊息）"));
  message_line.add("\n");
  write_all(fd, message_line.view());

  write_all(fd, "\n呼叫堆疊：\n");
  void* frames[128];
  const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
  ::backtrace_symbols_fd(frames, count, fd);
  write_all(fd, "\n");
  ::close(fd);
}

const char* signal_name(int sig) noexcept {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return "signal";
  }
}

std::size_t signal_index(int sig) noexcept {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == sig) return i;
  }
  return 0;
}

// Hands the signal to whatever handled it before: a handler is called directly, the default
// action is restored and the signal raised again (delivered when this handler returns).
void chain_signal(int sig, siginfo_t* info, void* context) noexcept {
  const struct sigaction& previous = g_previous_actions[signal_index(sig)];
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
    ::sigaction(sig, &previous, nullptr);
    previous.sa_sigaction(sig, info, context);
    return;
  }
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
      previous.sa_handler) {
    ::sigaction(sig, &previous, nullptr);
    previous.sa_handler(sig);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const bool already_logged = g_logged_thread.load() == current_thread_id();
  if (g_in_signal_handler.fetch_add(1) == 0 && !already_logged) {
    FixedText stamp;
    add_signal_safe_stamp(stamp);

    FixedText place;
    unsigned long long pc = 0;
#if defined(__x86_64__)
    if (context) pc = static_cast<unsigned long long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context) pc = static_cast<unsigned long long>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    if (pc != 0) {
      place.add("0x");
      place.add_number(pc, 16);
    } else {
      place.add("（不明）");
    }

    FixedText message;
    message.add("fatal signal ");
    message.add_number(static_cast<unsigned long long>(sig));
    message.add(" (");
    message.add(signal_name(sig));
    message.add(")");
    if (info && (sig == SIGSEGV || sig == SIGBUS) && info->si_code > 0) {
      message.add(" at address 0x");
      message.add_number(reinterpret_cast<unsigned long long>(info->si_addr), 16);
    }
    const std::string_view text = message.view();
    write_crash_log(stamp.view(), nullptr, place.view(), &text);
    g_logged_thread.store(current_thread_id());
  }
  g_in_signal_handler.fetch_sub(1);
  errno = saved_errno;
  chain_signal(sig, info, context);
}

std::string stamp_for_log() {
  try {
    return local_stamp();
  } catch (...) {
    FixedText stamp;
    add_signal_safe_stamp(stamp);
    return std::string(stamp.view());
  }
}

// Outside a signal handler both stamps come from `local_stamp`: the file name's, then a fresh one
// for the time line.
void write_crash_log_with_stamps(std::string_view place, const std::string_view* message) noexcept {
  try {
    const std::string stamp = stamp_for_log();
    const std::string time = stamp_for_log();
    write_crash_log(stamp, &time, place, message);
  } catch (...) {
    FixedText stamp;
    add_signal_safe_stamp(stamp);
    write_crash_log(stamp.view(), nullptr, place, message);
  }
}

void on_terminate() {
  std::optional<std::string> message;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (const std::string& text) {
      message = text;
    } catch (const char* text) {
      message = text ? text : "";
    } catch (...) {
    }
  }
  if (g_logged_thread.load() != current_thread_id()) {
    const std::string_view text = message ? std::string_view(*message) : std::string_view();
    write_crash_log_with_stamps("（不明）", message ? &text : nullptr);
    g_logged_thread.store(current_thread_id());
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

std::filesystem::path crash_log_dir() { return platform::app_log_dir(); }

std::string local_stamp() {
  platform::ProcessSpec spec;
  spec.program = "date";
  spec.args = {"+%Y%m%d-%H%M%S"};
  spec.timeout = std::chrono::seconds(2);
  if (const char* path = std::getenv("PATH")) {
    if (auto date = platform::find_in_search_path("date", path)) {
      spec.program = *date;
      if (auto result = platform::run_process(spec)) {
        const std::string text(platform::trim_ascii(result->stdout_text));
        bool utf8 = true;  // the stamp is used in a file name; the expected output is plain ASCII
        for (const unsigned char c : text) utf8 = utf8 && c >= 0x20 && c < 0x7f && c != '/';
        if (!text.empty() && utf8) return text;
      }
    }
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

void install_panic_hook(std::string_view version) {
  copy_text(g_version, sizeof g_version, version);
  copy_text(g_log_dir, sizeof g_log_dir, crash_log_dir().string());
  ::prctl(PR_GET_NAME, g_process_name, 0, 0, 0);
  g_process_name[sizeof g_process_name - 1] = '\0';
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local)) g_utc_offset_seconds = local.tm_gmtoff;
  // The first call of backtrace() loads its unwinder; do it here, not in a signal handler.
  void* warm[2];
  ::backtrace(warm, 2);

  if (g_installed.exchange(true)) return;  // a second call only updates the version
  g_previous_terminate = std::set_terminate(on_terminate);

  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack;
  alternate.ss_size = sizeof g_alternate_stack;
  ::sigaltstack(&alternate, nullptr);  // lets the main thread log a stack overflow
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
  }
}

void panic(std::string_view message, std::source_location where) noexcept {
  const std::string place =
      std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
  if (g_installed.load()) {
    write_crash_log_with_stamps(place, &message);
    g_logged_thread.store(current_thread_id());
  }
  std::fprintf(stderr, "panicked at %s:\n%.*s\n", place.c_str(), static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace korvel::update

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

constexpr const char* kAcknowledgedMarker = ".last-acknowledged";
constexpr std::int64_t kUnacknowledgedWindowSecs = 259200;  // three days
constexpr std::size_t kMaxPendingReports = 5;

std::uint64_t modified_secs(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec);
}

void add_entries(const fs::path& folder, const char* kind, bool (*wanted)(const std::string&),
                 std::vector<CrashLogInfo>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().string();
    if (!wanted(name)) continue;
    out.push_back(
        {platform::utf8_lossy(it->path().string()), platform::utf8_lossy(name), modified_secs(it->path()), kind});
  }
}

bool is_app_crash_log(const std::string& name) {
  return name.size() > 5 && name.starts_with("crash-") && name.ends_with(".log");
}

// systemd-coredump names a dump "core.<program name, 15 bytes at most>.<uid>.<boot id>.<pid>.<time>"
// with a compression suffix; names are compared in lower case.
bool is_system_crash_report(const std::string& name) {
  return platform::ascii_lower(name).starts_with("core.korvel_ai_basic.");
}

}  // namespace

nlohmann::ordered_json to_json(const CrashLogInfo& info) {
  nlohmann::ordered_json json;
  json["path"] = info.path;
  json["name"] = info.name;
  json["modifiedSecs"] = info.modified_secs;
  json["kind"] = info.kind;
  return json;
}

CrashLogFolders default_crash_log_folders() { return {crash_log_dir(), "/var/lib/systemd/coredump"}; }

std::vector<CrashLogInfo> collect_crash_logs(const CrashLogFolders& folders) {
  std::vector<CrashLogInfo> logs;
  add_entries(folders.app, "app", is_app_crash_log, logs);
  add_entries(folders.system, "system", is_system_crash_report, logs);
  std::stable_sort(logs.begin(), logs.end(),
                   [](const CrashLogInfo& a, const CrashLogInfo& b) { return a.modified_secs > b.modified_secs; });
  return logs;
}

std::vector<CrashLogInfo> pending_crash_reports(const CrashLogFolders& folders) {
  std::int64_t threshold = static_cast<std::int64_t>(modified_secs(folders.app / kAcknowledgedMarker));
  if (threshold == 0) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    threshold = std::max<std::int64_t>(0, now - kUnacknowledgedWindowSecs);
  }
  std::vector<CrashLogInfo> pending;
  for (CrashLogInfo& info : collect_crash_logs(folders)) {
    if (static_cast<std::int64_t>(info.modified_secs) > threshold) pending.push_back(std::move(info));
    if (pending.size() == kMaxPendingReports) break;
  }
  return pending;
}

std::expected<void, std::string> acknowledge_crash_reports(const fs::path& crash_dir) {
  std::error_code ec;
  fs::create_directories(crash_dir, ec);
  if (ec) return std::unexpected(ec.message());
  return platform::write_file_atomically(crash_dir / kAcknowledgedMarker, local_stamp());
}

}  // namespace korvel::update
