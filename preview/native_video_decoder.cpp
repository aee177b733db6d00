/*
 * Turns a request for one moment of a video into a JPEG file plus a JSON sidecar, and answers
 * later requests for the same moment from those two files. On a cache miss the request finds or
 * starts a session thread for its source and edge, sends a decode command through that thread's
 * channel and waits on a future for the answer. The registry maps keys to sending ends; its mutex
 * guards the map, while each channel has its own. Threads are detached, so a stop command or the
 * loss of the last sending end is what finishes them.
 */
#include "preview/native_video_decoder.h"

#include "platform/shell/command_call.h"
#include "platform/system/atomic_file.h"
#include "platform/system/json_text.h"
#include "platform/system/paths.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using FrameAnswer = std::expected<NativeVideoFrameResult, std::string>;

// Each session costs a thread and an open decoder. A fifth key pushes one of the four out, so
// switching between more than four sources or edges reopens decoders.
constexpr std::size_t kMaxSessions = 4;
constexpr std::size_t kErrorBufferBytes = 1024;
// A cached picture this small or smaller is a failed write, not a frame.
constexpr std::uintmax_t kSmallestCachedJpeg = 512;
constexpr std::uintmax_t kMaxSidecarBytes = 64 * 1024;

// ---- the command channel of one session thread ----

struct DecodeCommand {
  // The promise makes this command move-only. Destroying it unanswered breaks the promise, which
  // wakes the waiting request with a `std::future_error` instead of leaving it to its time limit.
  std::string output_path;
  double seconds = 0;
  std::promise<FrameAnswer> reply;
};
// Travels through the same queue as decode commands, so frames requested ahead of it are still
// decoded and answered.
struct StopCommand {};
using DecoderCommand = std::variant<DecodeCommand, StopCommand>;

// First in, first out, unbounded. The thread ends when a stop arrives or no sending end is left;
// commands still queued then are dropped, which breaks their reply promises.
class CommandChannel {
 public:
  // False when the receiving thread is gone.
  bool send(DecoderCommand command) {
    std::lock_guard lock(mutex_);
    // Tested under the mutex that `close_receiver` takes: a command is either refused here or
    // already queued when the receiver closes and drops it. It cannot slip in afterwards and wait
    // unread.
    if (receiver_gone_) return false;
    queue_.push_back(std::move(command));
    ready_.notify_one();
    return true;
  }
  // The next command; nothing once every sending end is gone and the queue is empty.
  std::optional<DecoderCommand> receive() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and notifications sent before the wait began. Losing
    // the last sender also ends the wait, but the queue is looked at first, so commands left
    // behind by that sender are still delivered one by one.
    ready_.wait(lock, [&] { return !queue_.empty() || senders_ == 0; });
    if (queue_.empty()) return std::nullopt;
    DecoderCommand command = std::move(queue_.front());
    queue_.pop_front();
    return command;
  }
  void close_receiver() {
    // Declared outside the locked block so that the dropped commands, and with them their
    // promises, are destroyed after the mutex is released. Waiting requests wake up without the
    // channel being locked.
    std::deque<DecoderCommand> dropped;
    {
      std::lock_guard lock(mutex_);
      receiver_gone_ = true;
      dropped.swap(queue_);
    }
  }
  void add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
  }
  void drop_sender() {
    std::lock_guard lock(mutex_);
    // Only the step to zero changes what `receive` waits for, so other drops need no notification.
    if (--senders_ == 0) ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<DecoderCommand> queue_;
  std::size_t senders_ = 0;
  bool receiver_gone_ = false;
};

// The sending end of one session thread's channel; copies are further sending ends.
class DecoderSession {
 public:
  explicit DecoderSession(std::shared_ptr<CommandChannel> channel) : channel_(std::move(channel)) {
    channel_->add_sender();
  }
  // Delegates to the counting constructor, so a copy raises the sender count that its destructor
  // lowers again. No move constructor exists, and moving therefore copies too; a moved-from object
  // that skipped the count would end the thread too early.
  DecoderSession(const DecoderSession& other) : DecoderSession(other.channel_) {}
  DecoderSession& operator=(const DecoderSession&) = delete;
  ~DecoderSession() { channel_->drop_sender(); }

  [[nodiscard]] bool send(DecoderCommand command) const { return channel_->send(std::move(command)); }
  [[nodiscard]] bool same_channel(const DecoderSession& other) const noexcept { return channel_ == other.channel_; }

 private:
  std::shared_ptr<CommandChannel> channel_;
};

// ---- the process-wide registry ----

struct SessionRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, DecoderSession> sessions;
  // Set when an exception escapes session creation, and not cleared again. From then on new
  // sessions are refused and `shutdown_all` leaves the map alone.
  bool broken = false;
};

// A second way to the registry that does not create it: `shutdown_all` and `decoder_session_count`
// see null while no session has ever been asked for.
std::atomic<SessionRegistry*> g_registry{nullptr};

// Created on first use and never destroyed: session threads may outlive the program's statics.
SessionRegistry& registry() {
  static SessionRegistry* created = [] {
    auto* made = new SessionRegistry();
    g_registry.store(made);
    return made;
  }();
  return *created;
}

struct BackendSettings {
  std::mutex mutex;
  std::optional<DecoderBackend> backend;
  std::chrono::milliseconds wait_limit = kDecodeWaitLimit;
};

BackendSettings& backend_settings() {
  static auto* settings = new BackendSettings();
  return *settings;
}

// Returns copies, so the settings lock is free again before a backend function runs. A session
// thread keeps its own copy and stays with that backend after a replacement.
std::pair<DecoderBackend, std::chrono::milliseconds> current_backend() {
  BackendSettings& settings = backend_settings();
  std::lock_guard lock(settings.mutex);
  return {settings.backend ? *settings.backend : native_decoder_backend(), settings.wait_limit};
}

// The general format drops trailing zeros: 30000 ms reads "30" and 1500 ms reads "1.5".
std::string seconds_text(std::chrono::milliseconds limit) {
  return fmt::format("{:g}", std::chrono::duration<double>(limit).count());
}

// ---- the session thread ----

void decoder_session_loop(const std::string& path, std::uint32_t max_edge,
                          const std::shared_ptr<CommandChannel>& commands,
                          std::promise<std::expected<void, std::string>> ready, const DecoderBackend& backend) {
  // The decoder takes a C string, which would end at the first NUL and name a different file than
  // the one asked for.
  if (path.find('\0') != std::string::npos) {
    ready.set_value(std::unexpected(std::string("影片路徑含有無法傳給 FFmpeg 的字元。")));
    commands->close_receiver();
    return;
  }
  std::array<char, kErrorBufferBytes> error{};
  KorvelNativeVideoDecoder* decoder = backend.create(path.c_str(), max_edge, error.data(), error.size());
  if (decoder == nullptr) {
    ready.set_value(std::unexpected(native_error(error)));
    commands->close_receiver();
    return;
  }
  // From here the creator may register the session. The error paths above fulfil the same promise
  // with a message, so the creator learns the cause rather than waiting out its limit.
  ready.set_value({});
  while (auto command = commands->receive()) {
    if (std::holds_alternative<StopCommand>(*command)) break;
    auto& decode = std::get<DecodeCommand>(*command);
    // Taken after the command leaves the queue, so `decodeMs` counts the decoding alone and not
    // the wait behind other frames.
    const auto began = std::chrono::steady_clock::now();
    // This preset answer stands only when the output path holds a NUL; every path through the
    // block below replaces it.
    FrameAnswer answer = std::unexpected(std::string("畫格輸出路徑無效。"));
    if (decode.output_path.find('\0') == std::string::npos) {
      // The buffer is reused between commands. Clearing it keeps an earlier message from being
      // reported for a failure that writes none.
      error.fill('\0');
      NativeDecodedFrameInfo info;
      // An exception becomes the answer to this one command, and the loop goes on with the same
      // decoder for the next.
      try {
        if (backend.decode_jpeg(decoder, decode.output_path.c_str(), &info, error.data(), error.size(),
                                decode.seconds)) {
          const auto elapsed =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
          answer = NativeVideoFrameResult{
              .outputPath = decode.output_path,
              .width = static_cast<std::uint32_t>(std::max(info.width, 0)),
              .height = static_cast<std::uint32_t>(std::max(info.height, 0)),
              .ptsSeconds = info.ptsSeconds,
              .rotationDegrees = info.rotationDegrees,
              .decoder = kNativeDecoderName,
              .decodeMs = static_cast<std::uint64_t>(elapsed.count()),
              .reused = false,
          };
        } else {
          answer = std::unexpected(native_error(error));
        }
      } catch (const std::exception& failure) {
        answer = std::unexpected(fmt::format("解碼畫格失敗：{}", failure.what()));
      }
    }
    decode.reply.set_value(std::move(answer));  // dropped with the future when nobody waits
  }
  // Closed before the decoder is destroyed: new sends fail at once and requests still queued are
  // released without waiting for the teardown.
  commands->close_receiver();
  backend.destroy(decoder);
}

// The registry mutex is held from the lookup until the new thread reports ready. Two requests with
// the same key therefore cannot start two threads, but requests for other keys also wait while a
// decoder opens. A fresh session enters the map only after its decoder was created.
std::expected<DecoderSession, std::string> get_or_create_session(const std::string& key, const std::string& path,
                                                                 std::uint32_t max_edge) {
  auto [backend, wait_limit] = current_backend();
  SessionRegistry& sessions = registry();
  std::lock_guard lock(sessions.mutex);
  if (sessions.broken) return std::unexpected(std::string("原生解碼 Session 管理器無法使用。"));
  try {
    if (auto found = sessions.sessions.find(key); found != sessions.sessions.end()) return found->second;
    if (sessions.sessions.size() >= kMaxSessions) {
      // The registry keeps no order of use: the first entry the map yields goes.
      auto evicted = sessions.sessions.begin();
      (void)evicted->second.send(StopCommand{});
      // Requests that hold a copy of the evicted session keep its channel alive. Eviction comes
      // before the new decoder is opened, so the old entry stays gone even when that opening
      // fails.
      sessions.sessions.erase(evicted);
    }
    auto channel = std::make_shared<CommandChannel>();
    // The sender must exist before the thread starts. With a count of zero, `receive` would return
    // nothing and the new session would end at once.
    DecoderSession sender(channel);
    std::promise<std::expected<void, std::string>> ready;
    auto started = ready.get_future();
    try {
      // Everything is captured by value or moved in, because the detached thread can outlive this
      // call, for example after a start timeout.
      std::thread([path, max_edge, channel, ready = std::move(ready), backend]() mutable {
        // Linux allows thread names of 15 characters plus the NUL, and this one uses all 15. A
        // longer name would be refused and leave the thread's name unchanged.
        pthread_setname_np(pthread_self(), "korvel-native-v");
        try {
          decoder_session_loop(path, max_edge, channel, std::move(ready), backend);
        } catch (...) {
          channel->close_receiver();
        }
      }).detach();
    } catch (const std::system_error& failure) {
      return std::unexpected(fmt::format("無法啟動原生解碼 Session：{}", failure.code().message()));
    }
    // On a timeout `sender` goes out of scope as the last sending end. If the decoder does open
    // later, its loop finds no sender, destroys the decoder and ends.
    if (started.wait_for(wait_limit) != std::future_status::ready) {
      return std::unexpected(fmt::format("原生解碼 Session 在 {} 秒內沒有啟動。", seconds_text(wait_limit)));
    }
    std::expected<void, std::string> outcome;
    try {
      // Throws `future_error` when the thread died by an exception before it reported either
      // success or failure.
      outcome = started.get();
    } catch (const std::future_error&) {
      return std::unexpected(std::string("原生解碼 Session 啟動失敗。"));
    }
    if (!outcome) return std::unexpected(outcome.error());
    sessions.sessions.emplace(key, sender);
    return sender;
  } catch (const std::exception&) {
    // Reached by exceptions the inner handlers did not take, such as a failed allocation. The
    // message is the one later callers get from the check at the top.
    sessions.broken = true;
    return std::unexpected(std::string("原生解碼 Session 管理器無法使用。"));
  }
}

// Takes a session whose frame did not come back in time out of the registry, so the next request
// for its source starts a fresh thread; the stuck one ends after its current command.
void retire_session(const std::string& key, const DecoderSession& session) {
  SessionRegistry& sessions = registry();
  std::lock_guard lock(sessions.mutex);
  auto found = sessions.sessions.find(key);
  // Another request may have retired this session already and a fresh one may sit under the same
  // key. Comparing channels keeps the late caller from stopping the healthy replacement.
  if (found == sessions.sessions.end() || !found->second.same_channel(session)) return;
  (void)found->second.send(StopCommand{});
  sessions.sessions.erase(found);
}

// ---- the frame cache ----

void append_le(std::vector<std::uint8_t>& bytes, std::uint64_t value, int count) {
  // Lowest byte first whatever the machine's byte order: 1280 (0x0500) with a count of 4 appends
  // 00 05 00 00.
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string system_error_text(const std::error_code& error) { return error.message(); }

// The cache root: the project root when the page names one, else the user's shared frame cache.
std::expected<fs::path, std::string> cache_root(const std::optional<std::string>& project_root) {
  // A missing root and one of white space alone both lead to the shared cache.
  const std::string trimmed(project_root ? platform::trim(*project_root) : std::string_view());
  if (trimmed.empty()) {
    auto made = platform::ensure_dir(shared_frame_cache_root());
    if (!made) return std::unexpected(fmt::format("無法建立預覽快取目錄：{}", made.error()));
    return *made;
  }
  fs::path root(trimmed);
  // Checked before anything is created: a relative root would make folders wherever the program
  // happens to run.
  if (!root.is_absolute()) return std::unexpected(std::string("專案根目錄必須是完整路徑。"));
  std::error_code error;
  if (!fs::exists(root, error)) {
    if (fs::create_directories(root, error); error) {
      return std::unexpected(fmt::format("無法建立預覽快取目錄：{}", system_error_text(error)));
    }
  }
  if (!fs::is_directory(root, error)) return std::unexpected(fmt::format("找不到專案根目錄：{}", trimmed));
  // Resolves links and dot segments, so one project reached by different spellings yields the same
  // output paths.
  fs::path canonical = fs::canonical(root, error);
  if (error) return std::unexpected(fmt::format("無法讀取專案根目錄：{}", system_error_text(error)));
  return canonical;
}

// Any doubt counts as a miss, and the caller decodes again: a picture of 512 bytes or less, an
// unreadable sidecar, or one that does not parse. An empty result is therefore not an error.
std::optional<NativeVideoFrameResult> read_cached_frame(const fs::path& jpeg, const fs::path& sidecar) {
  std::error_code error;
  if (!fs::is_regular_file(jpeg, error)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(jpeg, error);
  if (error || size <= kSmallestCachedJpeg) return std::nullopt;
  auto text = platform::read_regular_file(sidecar, kMaxSidecarBytes);
  if (!text) return std::nullopt;
  auto record = parse_frame_sidecar(*text);
  if (!record) return std::nullopt;
  // The picture is the one beside the sidecar, whatever path the sidecar names.
  record->outputPath = jpeg.string();
  // The sidecar was written with the value of the first decode, which is false.
  record->reused = true;
  return record;
}

// Reads a non-negative JSON integer that fits T. A negative number, a fraction such as 1280.0, or
// 4294967296 for a 32-bit T gives nullopt instead of a wrapped value.
template <typename T>
std::optional<T> unsigned_member(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto value = found->get<std::uint64_t>();
  if (value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(value);
}

}  // namespace

bool native_video_decoder_is_available() {
  auto [backend, wait_limit] = current_backend();
  (void)wait_limit;
  return backend.is_available();
}

nlohmann::json native_video_decoder_capabilities(bool available) {
  return {
      {"available", available},
      {"platform", "linux"},
      {"decoder", available ? kNativeDecoderName : "unavailable"},
      // Frames are decoded in software here.
      {"hardwareDecodePreferred", false},
      {"metalCompatibleOutput", available},
      {"directGpuPresentation", false},
      {"note",
       available ? "剪接點預先解碼會使用 FFmpeg，並驗證輸出可直接建立 OpenGL 材質；目前仍由 Program 視窗呈現預解畫格。"
                 : "這個功能目前在 Linux 上尚未提供。"},
  };
}

nlohmann::json native_video_decoder_capabilities() {
  return native_video_decoder_capabilities(native_video_decoder_is_available());
}

DecoderBackend native_decoder_backend() {
  return {
      .is_available = [] { return korvel_native_video_decoder_is_available(); },
      .create = korvel_native_video_decoder_create,
      .decode_jpeg = korvel_native_video_decoder_decode_jpeg,
      .destroy = korvel_native_video_decoder_destroy,
  };
}

void set_decoder_backend(DecoderBackend backend, std::chrono::milliseconds wait_limit) {
  {
    // The inner block releases the settings mutex before `shutdown_all` takes the registry's, so
    // the two are not held together.
    BackendSettings& settings = backend_settings();
    std::lock_guard lock(settings.mutex);
    settings.backend = std::move(backend);
    settings.wait_limit = wait_limit;
  }
  shutdown_all();
}

std::size_t decoder_session_count() {
  SessionRegistry* sessions = g_registry.load();
  if (sessions == nullptr) return 0;
  std::lock_guard lock(sessions->mutex);
  return sessions->sessions.size();
}

void shutdown_all() {
  SessionRegistry* sessions = g_registry.load();
  if (sessions == nullptr) return;
  std::unordered_map<std::string, DecoderSession> stopping;
  {
    std::lock_guard lock(sessions->mutex);
    if (sessions->broken) return;
    // Emptying the map under the lock and sending afterwards keeps the registry lock short.
    // Nothing is joined: each thread works through the commands ahead of its stop and then
    // destroys its own decoder.
    stopping.swap(sessions->sessions);
  }
  for (auto& [key, session] : stopping) (void)session.send(StopCommand{});
}

std::string native_error(std::span<const char> buffer) {
  // Without a NUL in the buffer `end` is the buffer's end, so a message that fills it completely
  // is not read past its bounds.
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  const std::string text =
      platform::utf8_lossy(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
  return std::string(platform::trim(text));
}

// Serves both the page's answer and the sidecar. The keys and number types must match what
// `parse_frame_sidecar` demands, or stored frames stop being found.
Json to_json(const NativeVideoFrameResult& result) {
  return {
      {"outputPath", result.outputPath},
      {"width", result.width},
      {"height", result.height},
      {"ptsSeconds", result.ptsSeconds},
      {"rotationDegrees", result.rotationDegrees},
      {"decoder", result.decoder},
      {"decodeMs", result.decodeMs},
      {"reused", result.reused},
  };
}

std::optional<NativeVideoFrameResult> parse_frame_sidecar(std::string_view text) {
  auto parsed = platform::parse_json_text(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& record = *parsed;
  const auto output = record.find("outputPath");
  const auto pts = record.find("ptsSeconds");
  const auto rotation = record.find("rotationDegrees");
  const auto decoder = record.find("decoder");
  const auto reused = record.find("reused");
  if (output == record.end() || !output->is_string() || pts == record.end() || !pts->is_number() ||
      rotation == record.end() || !rotation->is_number_integer() || decoder == record.end() || !decoder->is_string() ||
      reused == record.end() || !reused->is_boolean()) {
    return std::nullopt;
  }
  auto width = unsigned_member<std::uint32_t>(record, "width");
  auto height = unsigned_member<std::uint32_t>(record, "height");
  auto decode_ms = unsigned_member<std::uint64_t>(record, "decodeMs");
  const auto turn = rotation->get<std::int64_t>();
  // Rotation is read as 64 bits and checked before narrowing, so an out-of-range value rejects the
  // record instead of turning into another angle.
  if (!width || !height || !decode_ms || turn < INT32_MIN || turn > INT32_MAX) return std::nullopt;
  return NativeVideoFrameResult{
      .outputPath = output->get<std::string>(),
      .width = *width,
      .height = *height,
      .ptsSeconds = pts->get<double>(),
      .rotationDegrees = static_cast<std::int32_t>(turn),
      .decoder = decoder->get<std::string>(),
      .decodeMs = *decode_ms,
      .reused = reused->get<bool>(),
  };
}

std::uint32_t effective_max_edge(std::optional<std::uint32_t> max_edge) noexcept {
  if (!max_edge) return kFrameCommandDefaultEdge;
  // A request for 4000 becomes 1920 and 0 becomes the grabber's minimum. The result feeds both the
  // cache name and the session key, so requests for 4000 and 1920 share a frame.
  return std::clamp(*max_edge, kGrabberMinEdge, kFrameCommandMaxEdge);
}

std::string frame_cache_name(const fs::path& canonical_source, std::string_view asset_id, double seconds,
                             std::uint32_t max_edge) {
  std::vector<std::uint8_t> bytes;
  const std::string& source = canonical_source.native();
  bytes.insert(bytes.end(), source.begin(), source.end());
  bytes.push_back(0xFF);  // ends the path, so path and id cannot trade bytes
  bytes.insert(bytes.end(), asset_id.begin(), asset_id.end());
  bytes.push_back(0xFF);
  // Hashes the exact double, so times differing in the last bit are separate inputs. These last
  // two fields have fixed widths, 8 and 4 bytes, and need no end mark. Changing the order or
  // widths orphans the frames already cached.
  append_le(bytes, std::bit_cast<std::uint64_t>(seconds), 8);
  append_le(bytes, max_edge, 4);
  return fmt::format("{:016x}", siphash13(bytes));
}

fs::path shared_frame_cache_root() { return platform::app_cache_dir() / "korvel-ai-editor-preview"; }

std::expected<NativeVideoFrameResult, std::string> prepare_native_video_frame_blocking(
    const NativeVideoFrameRequest& request) {
  // Comes first, so even a cached frame is not handed out while the decoder is unavailable.
  if (!native_video_decoder_is_available()) return std::unexpected(std::string("這台電腦無法使用原生解碼。"));
  if (!std::isfinite(request.sourceSeconds) || request.sourceSeconds < 0) {
    return std::unexpected(std::string("指定的影片時間無效。"));
  }
  const std::string source_text(platform::trim(request.sourcePath));
  const fs::path source(source_text);
  if (!source.is_absolute()) return std::unexpected(std::string("原生解碼需要完整的影片路徑。"));
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return std::unexpected(fmt::format("找不到影片檔案：{}", source_text));
  // The canonical path goes into the cache name and the session key, so links and ".." spellings
  // of one file share both.
  const fs::path canonical_source = fs::canonical(source, error);
  if (error) return std::unexpected(fmt::format("無法讀取影片路徑：{}", system_error_text(error)));

  auto root = cache_root(request.projectRootPath);
  if (!root) return std::unexpected(root.error());
  const std::uint32_t edge = effective_max_edge(request.maxEdge);
  const fs::path folder = *root / "cache" / "native-video-frames";
  if (fs::create_directories(folder, error); error) {
    return std::unexpected(fmt::format("無法建立原生畫格快取：{}", system_error_text(error)));
  }
  const std::string name = frame_cache_name(canonical_source, request.assetId, request.sourceSeconds, edge);
  const fs::path jpeg = folder / (name + ".jpg");
  const fs::path sidecar = folder / (name + ".json");
  // Looked up before any session is touched: a hit neither starts a thread nor evicts another
  // source.
  if (auto cached = read_cached_frame(jpeg, sidecar)) return *cached;

  // The edge is fixed when a decoder is created, so one video at 1280 and at 1920 needs two
  // sessions, with keys such as "/v/a.mp4:1280" and "/v/a.mp4:1920".
  const std::string key = fmt::format("{}:{}", canonical_source.string(), edge);
  auto session = get_or_create_session(key, canonical_source.string(), edge);
  if (!session) return std::unexpected(session.error());
  std::promise<FrameAnswer> reply;
  auto answer = reply.get_future();
  if (!session->send(DecodeCommand{jpeg.string(), request.sourceSeconds, std::move(reply)})) {
    return std::unexpected(std::string("原生解碼 Session 已停止。"));
  }
  const auto wait_limit = current_backend().second;
  // The limit includes time spent queued behind other frames of the same session. It is separate
  // from the limit for starting a session, so a first request can wait for both in turn.
  if (answer.wait_for(wait_limit) != std::future_status::ready) {
    retire_session(key, *session);
    return std::unexpected(fmt::format("原生解碼逾時：{} 秒內沒有回傳畫格。", seconds_text(wait_limit)));
  }
  // Starts as an error because a default-constructed `expected` would hold an empty frame as a
  // success.
  FrameAnswer result = std::unexpected(std::string());
  try {
    result = answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string("原生解碼 Session 沒有回傳畫格。"));
  }
  if (!result) return std::unexpected(result.error());
  // Written after the decoder has reported success, since a cache hit needs both files: a picture
  // whose sidecar is missing is decoded again. A failed write fails the request although the
  // picture exists.
  if (auto written = platform::write_file_atomically(sidecar, to_json(*result).dump()); !written) {
    return std::unexpected(fmt::format("無法保存原生畫格資訊：{}", written.error()));
  }
  return result;
}

std::expected<void, std::string> register_native_video_decoder_commands(platform::CallHandlerTable& table) {
  return table.set_handler("prepare_native_video_frame",
                           [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                             auto result = prepare_native_video_frame_blocking({
                                 .sourcePath = call.text("sourcePath"),
                                 .projectRootPath = call.optional_text("projectRootPath"),
                                 .assetId = call.text("assetId"),
                                 .sourceSeconds = call.number("sourceSeconds"),
                                 .maxEdge = call.optional_count("maxEdge"),
                             });
                             if (!result) return std::unexpected(std::move(result.error()));
                             return platform::CallAnswer(to_json(*result));
                           });
}

}  // namespace korvel::preview
