#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {
class CallHandlerTable;
}

// The native preview commands of the pages (`native_preview_attach` … `native_preview_state`,
// `native_preview_available`): a thin layer over the engine's native preview functions, which keep
// the preview's state and do their work on the main thread.
namespace korvel::preview {

// The background the page's hole shows around the picture when the page gives none.
inline constexpr double kDefaultPreviewBackground[3] = {0.06, 0.07, 0.08};

// Hands `attach` to the main thread through `post` and waits up to `timeout` for its answer.
// Fails with the poster's error when the task cannot be posted, and with "原生預覽掛載逾時" when no
// answer comes in time (the main thread is busy). Any thread but the main one.
[[nodiscard]] std::expected<bool, std::string> attach_on_main_thread(
    const std::function<std::expected<void, std::string>(std::function<void()>)>& post, std::function<bool()> attach,
    std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The `native_preview_state` answer: {seconds, rate, status, control, sound, shownSeconds}; a
// position or rate that is not finite is null; `sound` says where the sound goes: "server", "none"
// (no sound server: the player runs silently on the system clock) or "pending" (not tried yet);
// `shownSeconds` is the time of the frame on screen, null when none of the position's is shown yet.
[[nodiscard]] nlohmann::json native_preview_state_answer(double seconds, double rate, std::int32_t status,
                                                         std::int32_t control, std::int32_t sound,
                                                         std::optional<double> shownSeconds = std::nullopt);

// The failure text of a plan the engine refused: its message, or "原生預覽載入時間軸失敗" when it
// gave none.
[[nodiscard]] std::string timeline_failure_text(std::string_view message);

// Sets the handlers of the native preview commands on the bridge.
[[nodiscard]] std::expected<void, std::string> register_native_preview_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview
