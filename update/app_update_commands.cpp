/*
 * Connects named calls to the update feed, the installer and the problem report. Each handler
 * turns a call's arguments into typed input, runs the work and answers with JSON or an error text.
 * A successful install also arranges the restart: the answer goes back first, while a separate
 * thread prepares the new program and then quits this one.
 */
#include "update/app_update_commands.h"

#include "platform/system/text.h"
#include "update/app_install.h"
#include "update/app_update.h"
#include "update/problem_report.h"
#include "update/relaunch.h"

#include <chrono>
#include <memory>
#include <thread>

namespace korvel::update {

std::expected<void, std::string> register_app_update_commands(platform::CallHandlerTable& table,
                                                              UpdateCommandSettings settings) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  // The handlers and the restart thread outlive this function, so they share ownership of the
  // settings.
  auto shared = std::make_shared<const UpdateCommandSettings>(std::move(settings));

  auto feed = table.set_handler("fetch_app_update_feed", [shared](const platform::CommandCall&) -> Answer {
    return platform::CallAnswer(nlohmann::json(to_json(fetch_app_update_feed(shared->version, feed_origin()))));
  });
  if (!feed) return feed;

  auto install = table.set_handler("install_app_update", [shared](const platform::CommandCall& call) -> Answer {
    const auto release = read_release(call.json("release"));
    if (!release) return std::unexpected(std::string("更新資料格式不正確。"));
    auto installed =
        install_blocking(*release, call.flag("allowDowngrade"), shared->version, shared->bundle_identifier);
    if (!installed) return std::unexpected(std::move(installed.error()));
    // The new version starts once this process is gone; the program quits a moment after answering.
    std::thread([shared, executable = installed->executable] {
      // Without a gate the program still quits, only no new one has been prepared.
      if (auto gate = start_after_exit(executable)) gate->keep_until_exit();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (shared->quit) shared->quit();
    }).detach();
    // A path may hold bytes that are not UTF-8, which the JSON library refuses to write out.
    return platform::CallAnswer(nlohmann::json(platform::utf8_lossy(installed->bundle.string())));
  });
  if (!install) return install;

  return table.set_handler("create_problem_report", [shared](const platform::CommandCall& call) -> Answer {
    const ProblemReportInput input{call.text("description"), call.text("frontendLog"), call.text("projectSummary")};
    ProblemReportSources sources{shared->version, default_crash_log_folders(), shared->server_log,
                                 shared->bootstrap_log, read_system_facts()};
    if (shared->known_secrets) sources.known_secrets = shared->known_secrets();
    // A call that leaves `reveal` out counts as asking for it.
    const bool reveal = call.optional_flag("reveal").value_or(true);
    auto path = create_problem_report(input, sources, reveal ? shared->reveal : nullptr);
    if (!path) return std::unexpected(std::move(path.error()));
    return platform::CallAnswer(nlohmann::json(path->string()));
  });
}

}  // namespace korvel::update
