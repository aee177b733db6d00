#pragma once

#include "platform/shell/command_call.h"

#include <expected>
#include <string>

namespace korvel::update {

// Sets the handlers of the crash-report commands on the command bridge: `pending_crash_reports`
// answers the newest crash logs since the last acknowledgement as a list of `CrashLogInfo`
// records, and `acknowledge_crash_reports` answers null, or fails with the system's error text.
// Both look in the program's own crash-log folders. Fails when a handler is already set.
[[nodiscard]] std::expected<void, std::string> register_crash_report_commands(platform::CallHandlerTable& table);

}  // namespace korvel::update
