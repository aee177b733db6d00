#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace korvel::glyphhost {

// Where replies go and how the process ends: the program writes to standard output and exits;
// tests may capture both.
struct HostOutput {
  std::function<void(const nlohmann::json& reply)> reply;
  std::function<void(int status)> exit;
};

// The text-card host: one off-screen window holding a web view with the text-render page. It
// takes requests one at a time in arrival order, hands each to the page, photographs the view
// for frames and writes the PNG beside its target before moving it into place. Owns the window,
// the view and its web context. Main thread only; web view callbacks check that the host lives.
class TextRenderHost {
 public:
  explicit TextRenderHost(HostOutput output);
  ~TextRenderHost();
  TextRenderHost(const TextRenderHost&) = delete;
  TextRenderHost& operator=(const TextRenderHost&) = delete;

  // Queues a request and handles it when the ones before it are answered.
  void enqueue(nlohmann::json request);

 private:
  struct Call;
  using Done = std::function<void()>;
  using Finish = std::function<void(nlohmann::json extra, std::optional<std::string> error)>;

  void pump();
  void handle(nlohmann::json request, Done done);
  void load(const nlohmann::json& request, Finish finish);
  void frame(const nlohmann::json& request, Finish finish);
  void wait_for_page_ready(int attempt, std::function<void(bool ready)> completion);
  void call_page(const std::string& raw,
                 std::function<void(std::optional<std::string> result, std::optional<std::string> error)> completion);
  void resize(int width, int height);
  void snapshot(int width, int height, const std::string& output_path,
                std::function<void(std::optional<std::string> error)> completion);
  void end_load(std::optional<std::string> error);

  static void on_load_changed(WebKitWebView* view, int event, void* data);
  static int on_load_failed(WebKitWebView* view, int event, char* uri, void* error, void* data);
  static void on_web_process_terminated(WebKitWebView* view, int reason, void* data);

  HostOutput output_;
  WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::deque<nlohmann::json> queue_;
  bool busy_ = false;
  std::function<void(std::optional<std::string>)> load_completion_;
  unsigned load_timeout_ = 0;
  std::optional<std::string> last_signature_;
  std::optional<std::string> last_output_path_;
  int width_ = 1920;
  int height_ = 1080;
  // Shared with pending callbacks: false once the host is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvel::glyphhost
