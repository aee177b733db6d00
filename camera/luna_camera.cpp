/*
 * Finds a Luna camera on the network, lists its media and downloads single files. The connection
 * check opens plain TCP connections itself; listing and downloading start a Node script through
 * run_bridge, which takes the last non-blank line of the script's output as a JSON reply. Request
 * values are normalised or refused before the script starts, and reply fields are checked before
 * they are passed on. Errors travel as text in std::expected, and the functions here keep no state
 * between calls.
 */
#include "camera/luna_camera.h"

#include "camera/luna_import_destination.h"
#include "platform/system/process.h"
#include "platform/system/text.h"
#include "project/media_tools.h"
#include "project/render_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The limit holds for one port. check_camera_connection probes two ports in turn, so an address
// that never answers takes about 2.4 s.
constexpr std::chrono::milliseconds kProbeTimeout{1200};

// The error_code overload makes a missing or unreadable path come back as false instead of
// throwing.
bool regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// A TCP connection to the address and port opens within the time-out (and is closed at once).
bool probe(const std::string& host, bool v6, std::uint16_t port) {
  // sockaddr_storage is large and aligned enough for either address family; length tells connect
  // how much of it is in use.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(port);
    // inet_pton reads numeric addresses only, so a host name fails here and no name lookup can
    // delay the probe.
    if (::inet_pton(AF_INET6, host.c_str(), &address->sin6_addr) != 1) return false;
    length = sizeof(sockaddr_in6);
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address->sin_addr) != 1) return false;
    length = sizeof(sockaddr_in);
  }
  // Non-blocking, so that connect returns at once and poll can enforce the time-out; the system's
  // own connect time-out may be far longer. SOCK_CLOEXEC keeps the descriptor out of programs
  // started meanwhile.
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
  // EINPROGRESS is the normal result of a non-blocking connect; any other errno means that the
  // attempt has already failed.
  if (!open && errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // A refused connection also wakes poll, so SO_ERROR has to be read to tell success from
    // failure. A time-out (0) or an interrupted wait (-1) counts as closed.
    open = ::poll(&waiting, 1, static_cast<int>(kProbeTimeout.count())) == 1 &&
           ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::close(fd);
  return open;
}

// Names a JSON value's type for the error messages. Signed and unsigned numbers share one name,
// and objects fall to the default.
std::string json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "floating point";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// A number 5 where text is needed gives "invalid type: integer, expected a string"; callers add
// the field name themselves.
std::string wrong_type(const Json& value, std::string_view expected) {
  return "invalid type: " + json_type_name(value) + ", expected " + std::string(expected);
}

// A required string key of a record, or the reader's message.
std::expected<std::string, std::string> required_text(const Json& record, const char* key) {
  // find returns end() for a value that is not an object, which would read as a missing field.
  // Callers therefore check is_object first and report the real type.
  auto found = record.find(key);
  if (found == record.end()) return std::unexpected(std::string("missing field `") + key + "`");
  if (!found->is_string()) return std::unexpected(wrong_type(*found, "a string") + " at field `" + key + "`");
  return found->get<std::string>();
}

// An absent key and an explicit null both give a JSON null, so the caller can write the key in
// either case. Any other type that is not a string is an error.
std::expected<Json, std::string> optional_text(const Json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || found->is_null()) return Json(nullptr);
  if (!found->is_string()) return std::unexpected(wrong_type(*found, "a string") + " at field `" + key + "`");
  return *found;
}

}  // namespace

BridgeLocation default_bridge_location() {
  BridgeLocation location;
  location.resource_dir = project::bundled_resource_dir();
#ifdef KORVEL_CAMERA_SOURCE_DIR
  // Set only in builds that define the source folder; otherwise luna_bridge_path has just the
  // resource folder to look in.
  location.development_script =
      fs::path(KORVEL_CAMERA_SOURCE_DIR) / "runtime" / "scripts" / "luna-camera" / "luna-camera-bridge.cjs";
#endif
  return location;
}

// The script in the resource folder wins over the development one. An empty resource folder is an
// error even when a development script is set, and the final message names the resource path that
// was tried.
std::expected<fs::path, std::string> luna_bridge_path(const BridgeLocation& location) {
  if (location.resource_dir.empty()) return std::unexpected(std::string("無法取得 Luna 模組資源目錄：沒有資源資料夾"));
  const fs::path candidate = location.resource_dir / "runtime" / "scripts" / "luna-camera" / "luna-camera-bridge.cjs";
  if (regular_file_at(candidate)) return candidate;
  if (location.development_script && regular_file_at(*location.development_script)) {
    return *location.development_script;
  }
  return std::unexpected("找不到 Luna 匯入模組：" + candidate.string());
}

// On failure the reply is the script's trimmed error output, or a fixed message when that is
// blank. On success the script may print other lines first, since only the last non-blank one is
// parsed. The JSON can be of any type, so callers check its shape.
std::expected<Json, std::string> read_bridge_reply(bool succeeded, std::string_view out, std::string_view err) {
  if (!succeeded) {
    std::string message(platform::trim(platform::utf8_lossy(err)));
    if (message.empty()) return std::unexpected(std::string("Luna 匯入模組執行失敗。"));
    return std::unexpected(std::move(message));
  }
  if (!platform::is_valid_utf8(out)) return std::unexpected(std::string("Luna 匯入模組回傳了無法解析的文字。"));
  std::string_view last;
  std::size_t end = out.size();
  // Walks back one line at a time and leaves through the breaks. For "log\n{"a":1}\n" (12 bytes)
  // the first pass sees the empty text after the final newline and sets end to 11; the second
  // finds the newline at 3 and takes bytes 4 to 10, the object.
  while (end > 0 || last.empty()) {
    // The test for 0 matters when the output is empty or starts with a newline: end - 1 would wrap
    // round to the largest size_t.
    const std::size_t start = end == 0 ? std::string_view::npos : out.rfind('\n', end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = out.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!platform::trim(line).empty()) {
      last = platform::trim(line);
      break;
    }
    if (start == std::string_view::npos) break;
    end = start;
  }
  if (last.empty()) return std::unexpected(std::string("Luna 匯入模組沒有回傳結果。"));
  try {
    return Json::parse(last);
  } catch (const Json::parse_error& error) {
    return std::unexpected("Luna 匯入模組結果格式錯誤：" + std::string(error.what()));
  }
}

// Runs the script under Node with args passed as separate arguments, in the script's own folder
// and with the extended PATH. It blocks until the script ends or the time-out passes.
std::expected<Json, std::string> run_bridge(const BridgeLocation& location, const std::vector<std::string>& args,
                                            std::chrono::milliseconds timeout) {
  auto script = luna_bridge_path(location);
  if (!script) return std::unexpected(script.error());
  if (!script->has_parent_path()) return std::unexpected(std::string("Luna 匯入模組沒有父資料夾。"));
  platform::ProcessSpec spec;
  spec.program = project::media_tools::node_executable();
  spec.args.push_back(script->string());
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.working_dir = script->parent_path();
  spec.env["PATH"] = project::media_tools::augmented_path();
  spec.timeout = timeout;
  auto run = platform::run_process(spec);
  if (!run) return std::unexpected("無法啟動 Luna 匯入模組：" + run.error());
  // Tested before the exit status, so that a stopped run is reported as a time-out and not by
  // whatever it had written to its error output. The seconds are whole: 1500 ms is shown as 1.
  if (run->timed_out) {
    return std::unexpected("Luna 匯入模組超過 " + std::to_string(timeout.count() / 1000) + " 秒沒有結束，已停止。");
  }
  return read_bridge_reply(run->succeeded(), run->stdout_text, run->stderr_text);
}

// Missing or blank input gives the default host. Otherwise the text must be a numeric IPv4 or IPv6
// address; converting it to bytes and back yields one standard spelling, so a long IPv6 form comes
// out shortened. Host names are refused.
std::expected<std::string, std::string> camera_host(const std::optional<std::string>& host) {
  const std::string trimmed = host ? std::string(platform::trim(*host)) : std::string();
  if (trimmed.empty()) return std::string(kLunaDefaultHost);
  // Sized for IPv6, the larger of the two, so the same buffer serves both attempts.
  unsigned char bytes[sizeof(in6_addr)];
  char text[INET6_ADDRSTRLEN];
  if (::inet_pton(AF_INET, trimmed.c_str(), bytes) == 1 && ::inet_ntop(AF_INET, bytes, text, sizeof text)) {
    return std::string(text);
  }
  if (::inet_pton(AF_INET6, trimmed.c_str(), bytes) == 1 && ::inet_ntop(AF_INET6, bytes, text, sizeof text)) {
    return std::string(text);
  }
  return std::unexpected("Luna 相機位址格式不正確：" + trimmed);
}

// Connected means that both ports answered; with only one open the message asks the user to wait
// and check again.
LunaCameraStatus status_from_probes(std::string host, bool http, bool control) {
  LunaCameraStatus status{std::move(host), http, control, http && control, {}};
  if (http && control) {
    status.message = "已找到 Luna Ultra，相機的媒體與控制連線都可使用。";
  } else if (http || control) {
    status.message = "已找到部分 Luna 服務，請稍候數秒後再檢查一次。";
  } else {
    status.message = "尚未找到 Luna Ultra。請先讓電腦連上相機建立的 Wi\u2011Fi。";
  }
  return status;
}

Json to_json(const LunaCameraStatus& status) {
  Json out = Json::object();
  out["host"] = status.host;
  out["httpAvailable"] = status.http_available;
  out["controlAvailable"] = status.control_available;
  out["connected"] = status.connected;
  out["message"] = status.message;
  return out;
}

// Only a malformed host is an error. A camera that does not answer is a normal result with its
// flags false.
std::expected<LunaCameraStatus, std::string> check_camera_connection(const std::optional<std::string>& host,
                                                                     CameraPorts ports) {
  auto address = camera_host(host);
  if (!address) return std::unexpected(address.error());
  // An IPv4 address has no colon, so a colon is enough to choose the address family.
  const bool v6 = address->find(':') != std::string::npos;
  const bool http = probe(*address, v6, ports.media);
  const bool control = probe(*address, v6, ports.control);
  return status_from_probes(*address, http, control);
}

// Only a missing value selects internal storage. An empty or blank string is refused, unlike in
// camera_host, where blank means the default.
std::expected<std::string, std::string> normalize_storage_id(const std::optional<std::string>& storage) {
  if (!storage) return std::string("storage_internal");
  const std::string trimmed(platform::trim(*storage));
  if (trimmed == "sdcard" || trimmed == "storage_internal") return trimmed;
  return std::unexpected("不支援的 Luna 儲存位置：" + trimmed);
}

// Entries must be lower case and without a dot, because is_luna_media_extension lowers its input
// before comparing. The list is built on the first call and the reference stays valid afterwards.
const std::vector<std::string>& luna_media_extensions() {
  static const std::vector<std::string> extensions{"mp4",  "mov", "m4v",  "mkv", "webm", "avi", "wav",  "mp3",
                                                   "m4a",  "aac", "flac", "ogg", "png",  "jpg", "jpeg", "webp",
                                                   "heic", "tif", "tiff", "bmp", "gif",  "aif", "aiff", "caf"};
  return extensions;
}

bool is_luna_media_extension(std::string_view extension) {
  const std::string lower = platform::ascii_lower(extension);
  const auto& all = luna_media_extensions();
  return std::find(all.begin(), all.end(), lower) != all.end();
}

// Reduces a name to its last real path component, so that joining it to a folder cannot lead out
// of that folder. "DCIM/clip.MP4/" gives "clip.MP4" with its case kept, and "clip.mp4/.." is
// refused.
std::expected<std::string, std::string> safe_download_name(std::string_view file_name) {
  std::string_view rest = platform::trim(file_name);
  std::string_view component;
  while (!rest.empty()) {
    const std::size_t slash = rest.rfind('/');
    std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    // Empty parts come from trailing or doubled slashes; they and "." are skipped and the search
    // moves one component to the left.
    if (last.empty() || last == ".") continue;
    if (last == "..") return std::unexpected(std::string("Luna 素材檔名不正確。"));
    component = last;
    break;
  }
  if (component.empty()) return std::unexpected(std::string("Luna 素材檔名不正確。"));
  const std::size_t dot = component.rfind('.');
  // A dot at position 0 is a hidden file with no stem, so ".mp4" is refused although its ending is
  // in the list.
  if (dot == std::string_view::npos || dot == 0 || !is_luna_media_extension(component.substr(dot + 1))) {
    return std::unexpected("不支援的 Luna 素材格式：" + std::string(component));
  }
  return std::string(component);
}

std::expected<std::string, std::string> camera_source_url(std::string_view url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) { return c == '\0' || c == '\n' || c == '\r'; });
  if (!web || !clean || url.size() <= 8) return std::unexpected("Luna 素材網址格式不正確：" + std::string(url));
  return std::string(url);
}

// Copies the known keys into a new object, so extra keys from the script are dropped. The first
// missing or mistyped field ends the reading with its message.
std::expected<Json, std::string> read_camera_media(const Json& value) {
  if (!value.is_object()) return std::unexpected(wrong_type(value, "struct LunaCameraMedia"));
  Json out = Json::object();
  for (const char* key : {"id", "cameraPath", "name", "kind", "extension", "sourceUrl"}) {
    auto text = required_text(value, key);
    if (!text) return std::unexpected(text.error());
    out[key] = *text;
  }
  for (const char* key : {"previewUrl", "capturedAt"}) {
    auto text = optional_text(value, key);
    if (!text) return std::unexpected(text.error());
    out[key] = *text;
  }
  auto storage = required_text(value, "storageId");
  if (!storage) return std::unexpected(storage.error());
  out["storageId"] = *storage;
  return out;
}

// The host and storage are settled before the script is started. One bad record fails the whole
// list instead of being left out, and an empty items array gives an empty list.
std::expected<Json, std::string> list_camera_media(const BridgeLocation& location,
                                                   const std::optional<std::string>& host,
                                                   const std::optional<std::string>& storage) {
  auto address = camera_host(host);
  if (!address) return std::unexpected(address.error());
  auto storage_id = normalize_storage_id(storage);
  if (!storage_id) return std::unexpected(storage_id.error());
  auto reply = run_bridge(location, {"list", "--host", *address, "--storage", *storage_id}, kListTimeout);
  if (!reply) return std::unexpected(reply.error());
  const std::string prefix = "無法讀取 Luna 素材清單：";
  if (!reply->is_object()) return std::unexpected(prefix + wrong_type(*reply, "struct LunaListBridgeResponse"));
  auto items = reply->find("items");
  if (items == reply->end()) return std::unexpected(prefix + "missing field `items`");
  if (!items->is_array()) return std::unexpected(prefix + wrong_type(*items, "a sequence"));
  Json out = Json::array();
  for (const Json& item : *items) {
    auto media = read_camera_media(item);
    if (!media) return std::unexpected(prefix + media.error());
    out.push_back(std::move(*media));
  }
  return out;
}

// The host, URL and file name are checked before the folder is resolved, so a bad request fails
// without reaching that step or the script.
std::expected<Json, std::string> download_camera_media(const BridgeLocation& location, const DownloadRequest& request) {
  auto address = camera_host(request.host);
  if (!address) return std::unexpected(address.error());
  auto source = camera_source_url(request.source_url);
  if (!source) return std::unexpected(source.error());
  auto name = safe_download_name(request.file_name);
  if (!name) return std::unexpected(name.error());
  auto folder = luna_import_destination::resolve_directory(request.project_root, request.destination);
  if (!folder) return std::unexpected(folder.error());
  // The name is a single component by now, so the file lands directly in the resolved folder.
  const fs::path destination = *folder / *name;
  auto reply = run_bridge(
      location,
      {"download", "--host", *address, "--url", *source, "--destination", platform::utf8_lossy(destination.native())},
      kDownloadTimeout);
  if (!reply) return std::unexpected(reply.error());
  const std::string prefix = "無法確認 Luna 素材下載結果：";
  if (!reply->is_object()) return std::unexpected(prefix + wrong_type(*reply, "struct LunaCameraDownloadResult"));
  auto path = required_text(*reply, "path");
  if (!path) return std::unexpected(prefix + path.error());
  auto bytes = reply->find("bytes");
  if (bytes == reply->end()) return std::unexpected(prefix + "missing field `bytes`");
  // The parser stores non-negative whole numbers as unsigned; the second test also accepts a
  // signed value that is not negative. Both -1 and 5.0 are refused, which keeps the uint64
  // conversion below exact.
  if (!bytes->is_number_unsigned() && !(bytes->is_number_integer() && bytes->get<std::int64_t>() >= 0)) {
    return std::unexpected(prefix + wrong_type(*bytes, "u64") + " at field `bytes`");
  }
  auto reused = reply->find("reused");
  if (reused == reply->end()) return std::unexpected(prefix + "missing field `reused`");
  if (!reused->is_boolean()) return std::unexpected(prefix + wrong_type(*reused, "a boolean") + " at field `reused`");
  // The page imports the answered file: it must be the file this download named, nothing else.
  std::error_code error;
  // equivalent compares the files themselves, so another spelling of the same path passes. A
  // missing file gives false or an error and is refused, and the second test rules out a folder.
  if (!fs::equivalent(fs::path(*path), destination, error) || !regular_file_at(destination)) {
    return std::unexpected("Luna 匯入模組回報的檔案不是這次下載的位置：" + *path);
  }
  Json out = Json::object();
  out["path"] = *path;
  out["bytes"] = bytes->get<std::uint64_t>();
  out["reused"] = reused->get<bool>();
  return out;
}

}  // namespace korvel::camera
