/*
 * Publishes crash-report functions as two bridge commands, each handler calling its function with
 * the default folders and turning the result into a JSON answer or error.
 */
#include "update/crash_report_commands.h"

#include "update/crash_report.h"

#include <nlohmann/json.hpp>

namespace korvel::update {

std::expected<void, std::string> register_crash_report_commands(platform::CallHandlerTable& table) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  auto pending = table.set_handler("pending_crash_reports", [](const platform::CommandCall&) -> Answer {
    nlohmann::json reports = nlohmann::json::array();
    for (const CrashLogInfo& info : pending_crash_reports()) reports.push_back(nlohmann::json(to_json(info)));
    return platform::CallAnswer(std::move(reports));
  });
  // A failed first registration returns here, so the second command is then never set.
  if (!pending) return pending;
  return table.set_handler("acknowledge_crash_reports", [](const platform::CommandCall&) -> Answer {
    if (auto done = acknowledge_crash_reports(); !done) return std::unexpected(std::move(done.error()));
    return platform::CallAnswer(nlohmann::json(nullptr));
  });
}

}  // namespace korvel::update
