/*
 * Starts the desktop editor and keeps it running until its event loop ends. The run function fills
 * one EditorApp in stages: managed states, the configuration, the shell built from it, then the
 * command bridge with its handlers. The shell later calls back into setup_app and
 * handle_run_event, which reach the program through that same object. Order matters because later
 * stages point into earlier ones: the shell's callbacks refer to the configuration, and the bridge
 * to the shell and the states. A failed state, context, shell, menu or command registration prints
 * a line to stderr and ends start-up with one fixed status.
 */
#include "app/app_run.h"

#include "app/bridge/command_bridge.h"
#include "app/main_window.h"
#include "app/menu_hooks.h"
#include "app/quit_guard.h"
#include "app/run_events.h"
#include "app/shell_commands.h"
#include "app/voiceover_command.h"
#include "camera/luna_camera_commands.h"
#include "engine/effect_render.h"
#include "engine/skin_step.h"
#include "engine/transition_render.h"
#include "platform/system/paths.h"
#include "platform/system/startup_trace.h"
#include "platform/text/font_catalog.h"
#include "preview/audio_plugins.h"
#include "preview/effect_plugin_commands.h"
#include "preview/effect_plugins.h"
#include "preview/exec_plugin_process.h"
#include "preview/native_preview_commands.h"
#include "preview/native_video_decoder.h"
#include "preview/pixel_tracking.h"
#include "preview/reframe_analysis.h"
#include "preview/shot_boundary_analysis.h"
#include "preview/transition_plugin_commands.h"
#include "project/derived/derived_media_commands.h"
#include "project/drop_forwarding.h"
#include "project/media_commands.h"
#include "project/project_file_commands.h"
#include "project/project_file_state.h"
#include "project/render_service.h"
#include "project/reveal_path.h"
#include "titles/factory_styles.h"
#include "titles/system_color_panel.h"
#include "titles/system_fonts.h"
#include "titles/text_pack_io.h"
#include "titles/text_studio.h"
#include "update/app_update_commands.h"
#include "update/crash_report.h"
#include "update/crash_report_commands.h"

#include <fmt/format.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace korvel::app {
namespace {

// 8 * 1024 * 1024 = 8388608 bytes, requested explicitly so that the build does not depend on the
// stack the calling thread happens to have.
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
// Shared by the early returns of run and the exit in the context builder, so the status is the
// same whichever of those start-up steps failed.
constexpr int kStartupFailureStatus = 101;

// Builds the configuration on a thread of its own with an 8 MiB stack; the caller waits.
std::expected<pages::AppContext, std::string> build_context_on_large_stack() {
  // The job lives in this stack frame and the thread writes to it through a raw pointer, which
  // holds because the function does not return before the join. The preset error is what the
  // caller would get if the thread ended without storing a result.
  struct Job {
    std::expected<pages::AppContext, std::string> result = std::unexpected(std::string("not built"));
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* work = static_cast<Job*>(data);
        // An exception must not leave a pthread start routine, as that would terminate the
        // process. Both handlers turn it into an error text that travels back through the job.
        try {
          work->result = pages::build_app_context();
        } catch (const std::exception& error) {
          work->result = std::unexpected(std::string(error.what()));
        } catch (...) {
          work->result = std::unexpected(std::string("unknown failure"));
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  // pthread_create reports failure by its return value. Without a thread there is nothing to join
  // and no result, so the process ends here instead of handing an error back to run.
  if (created != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(kStartupFailureStatus);
  }
  // The join waits and also makes the thread's writes visible here, so the result can be moved out
  // without a lock.
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

// Translates the application context into what the shell needs. Two of the callbacks keep raw
// pointers, one to the asset table and one to the grants inside the context itself. The context
// must therefore stay at its address, neither moved nor replaced, for as long as the shell can
// call them.
platform::ShellConfig shell_config(const pages::AppContext& context, bool automation) {
  platform::ShellConfig config;
  config.application_id = context.settings.identifier;
  config.version = context.product_info.version.text();
  for (const auto& window : context.settings.windows) config.windows.push_back(shell_window_spec(window));
  config.default_window_icon = {context.default_window_icon.width, context.default_window_icon.height,
                                context.default_window_icon.pixels};
  const pages::AssetTable* assets = context.assets;
  config.serve_page = [assets](std::string_view path) -> std::expected<platform::PageAsset, std::string> {
    // A context without an asset table still gives a complete configuration. Page requests then
    // fail with the path in the message, before a start-up mark is written.
    if (!assets) return std::unexpected(fmt::format("asset not found: {}", path));
    platform::mark_startup(fmt::format("page asset {}", path));
    auto served = pages::serve_page_request(*assets, path);
    if (!served) return std::unexpected(served.error());
    return platform::PageAsset{served->content_type, std::move(served->body)};
  };
  const pages::GrantTable* grants = &context.grants;
  // The origin is fixed to local, so the grants are judged as for the program's own pages,
  // whatever label the shell passes in.
  config.check_builtin = [grants](std::string_view module, std::string_view operation, std::string_view label) {
    return grants->check(module, operation, label, pages::PageOrigin::local);
  };
  config.media_roots = context.settings.asset_protocol.scope.roots();
  config.web_data_dir = platform::app_data_dir() / "webview";
  config.web_cache_dir = platform::app_cache_dir() / "webview";
  config.automation = automation;
  return config;
}

// Supplies the event handler with its actions as closures over the running program. They capture
// the app or its shell by reference, so the steps must not outlive the app, and app.shell must
// already be set because it is dereferenced at once.
RunEventSteps bind_run_event_steps(EditorApp& app) {
  platform::ShellApp& shell = *app.shell;
  RunEventSteps steps;
  steps.forward_run_event = [&shell](const platform::RunEvent& event) { project::forward_run_event(shell, event); };
  // Exec plug-in processes end with the decoders: one that ignores the end of its input must not
  // outlive the editor.
  steps.shutdown_frame_decoders = [] {
    preview::shutdown_all();
    preview::stop_all_plugin_processes();
  };
  steps.stop_render_service = [&app] {
    // The state is looked up when the step runs. If it was not registered, there is nothing to
    // stop and the step does nothing.
    if (auto* state = app.states.find<project::RenderServiceState>()) project::stop_render_service(*state);
  };
  steps.refresh_recent_projects_submenu = [&shell] { return refresh_recent_projects_submenu(shell); };
  steps.show_or_create_main_window = [&app] { show_or_create_main_window(*app.shell, app.context); };
  steps.install_titlebar_context_menu = [&app]() -> std::expected<void, std::string> {
    // The menu works on the project file state, so a missing state is reported as a failure before
    // the pointer is dereferenced.
    auto* project_file = app.states.find<project::ProjectFileState>();
    if (!project_file) return std::unexpected(std::string("failed to install titlebar context menu"));
    return install_titlebar_context_menu(*app.shell, *project_file);
  };
  steps.main_window_exists = [&shell] { return shell.has_window(kMainWindowLabel); };
  // A hidden or minimised window has to be shown and restored before focus is of use. The three
  // results are dropped, so a refused request does not keep the next one from being tried.
  steps.bring_main_window_forward = [&shell] {
    (void)shell.show_window(kMainWindowLabel);
    (void)shell.unminimize_window(kMainWindowLabel);
    (void)shell.focus_window(kMainWindowLabel);
    // Activation is skipped when the step runs on another thread; the window requests above are
    // still made.
    if (platform::ShellApp::on_main_thread()) shell.activate();
  };
  steps.emit_to_every_window = [&shell](const std::string& event) { shell.emit(event); };
  // The text goes in as an argument and not as the format, so a percent sign in an error message
  // is printed as it stands.
  steps.write_error_line = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  return steps;
}

// The same resource folder the render service takes its runtime and plug-in folders from.
std::optional<std::filesystem::path> resource_dir() {
  std::filesystem::path dir = project::bundled_resource_dir();
  std::error_code error;
  // With the error_code overload, a folder that cannot be examined counts as no folder instead of
  // throwing. An empty path and a plain file give nullopt as well.
  if (dir.empty() || !std::filesystem::is_directory(dir, error)) return std::nullopt;
  return dir;
}

}  // namespace

void setup_app(EditorApp& app) {
  platform::mark_startup("set-up begins");
  platform::ShellApp& shell = *app.shell;
  // Comes before the plug-in work, so that a panic in the steps below already finds the hook in
  // place.
  update::install_panic_hook(app.context.product_info.version.text());

  // A program here is always a regular desktop program; there is no activation policy to set.

  engine::install_transition_plugins();
  // Without a resource folder the call is still made, with nullopt. The same holds for the effects
  // below.
  preview::init_transitions(resource_dir());
  engine::install_effect_plugins();
  preview::init_effects(resource_dir());
  engine::install_skin_step();
  platform::mark_startup("plug-ins installed");

  if (shell.has_window(kMainWindowLabel)) {
    (void)shell.maximize_window(kMainWindowLabel);
    // The window manager may still be placing the window; ask once more a moment later.
    platform::ShellApp* target = &shell;
    // Starting a std::thread throws std::system_error when the system cannot provide one; that
    // case ends in the panic call.
    try {
      // The pause runs on a detached thread so that set-up and the event loop are not held up for
      // 600 ms. The window request itself is posted back to the main thread.
      std::thread([target] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        platform::ShellApp::post_to_main([target] { (void)target->maximize_window(kMainWindowLabel); });
      }).detach();
    } catch (const std::system_error&) {
      update::panic("failed to spawn thread");
    }
  }

  register_page_event_listeners(shell);
  register_quit_guard(shell);

  // The local service: started (or an already running one of this user taken), then watched, so a
  // service that dies is started again within seconds.
  if (auto* state = app.states.find<project::RenderServiceState>()) {
    // A returned value means failure here and an empty one success. The failure is logged and
    // printed but set-up goes on, and the watch below starts in either case, so a service that did
    // not come up now still gets further attempts.
    if (auto failure = project::adopt_render_service(*state, project::ensure_render_service())) {
      project::log_render_bootstrap(*failure);
      std::fprintf(stderr, "%s\n", failure->c_str());
    }
    project::watch_render_service(*state, project::default_render_service_options());
  }
  platform::mark_startup("local service adopted");

  // Placed after the listeners, the quit guard and the service attempt, so that these are in place
  // by the time this call shows or creates the window.
  show_or_create_main_window(shell, app.context);
  platform::mark_startup("set-up ends");
}

void handle_run_event(EditorApp& app, const platform::RunEvent& event) {
  // The steps are bound afresh for each event and last only for this call, so the references they
  // hold are never kept between events.
  RunEventSteps steps = bind_run_event_steps(app);
  // Calls the overload that takes the steps, not this function again. The prefix names the
  // namespace although a parameter is also called app, because name lookup before the double colon
  // ignores variables.
  app::handle_run_event(event, steps, *app.process);
}

int run(int argc, char** argv) {
  platform::mark_startup("main");
  // Declared before the app so it outlives the shell and the workers that call into it.
  std::unique_ptr<CommandBridge> bridge;
  EditorApp app;
  app.process = &process_state();
  // argv[0] names the program only when argc is above zero, so a fixed name covers an empty
  // argument list.
  std::string program = argc > 0 ? argv[0] : "korvel_ai_basic_editor";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The switch may stand anywhere and is removed from what the shell receives: the arguments "a
    // --automation b" set the flag and leave a and b.
    if (arg == "--automation")
      app.automation = true;
    else
      args.push_back(std::move(arg));
  }

  // Has to come before the first lookup: the menu binding below takes a pointer to the project
  // file state, and the set-up step searches for the render service state.
  if (auto registered = register_managed_states(app.states); !registered) {
    std::fprintf(stderr, "%s\n", registered.error().c_str());
    return kStartupFailureStatus;
  }

  platform::mark_startup("managed states registered");
  bind_menu_project_file(app.states.find<project::ProjectFileState>());
  bind_menu_reveal_path([](const std::string& path) { (void)project::reveal_path_in_finder(path); });

  auto context = build_context_on_large_stack();
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", context.error().c_str());
    return kStartupFailureStatus;
  }
  // The context must reach its final place before shell_config runs, because the callbacks made
  // there keep an address inside app.context. Moving it again later would leave them pointing at
  // the wrong object.
  app.context = std::move(*context);
  platform::mark_startup("context built");

  // The pages draw titles with the fonts the native text finds: every web process reads this.
  if (auto fonts = platform::install_process_font_config(platform::app_runtime_dir()); !fonts)
    std::fprintf(stderr, "font configuration: %s\n", fonts.error().c_str());
  // A font failure has only been printed at this point, and start-up goes on. The step stands
  // before the shell is created, so that its outcome is settled before any page is opened.
  platform::mark_startup("fonts configured");

  auto shell = platform::ShellApp::create(shell_config(app.context, app.automation));
  if (!shell) {
    std::fprintf(stderr, "error while building the application: %s\n", shell.error().c_str());
    return kStartupFailureStatus;
  }
  // From here on the app owns the shell. EditorApp declares it after the states and the context,
  // so it is destroyed before them.
  app.shell = std::move(*shell);
  platform::ShellApp& built = *app.shell;
  platform::mark_startup("shell created");

  // Capturing the app by reference works because it is a local of run and the event loop runs
  // inside this function.
  built.on_setup([&app](platform::ShellApp&) { setup_app(app); });
  if (auto menus = built.menu_bar().set_menus(build_menu_bar()); !menus) {
    std::fprintf(stderr, "error while building the menu bar: %s\n", menus.error().c_str());
    return kStartupFailureStatus;
  }
  built.on_menu_click([](platform::ShellApp& shell, const std::string& id) { handle_menu_event(shell, id); });
  // Native file and message dialogs need no registration: the shell always offers them.
  bridge = std::make_unique<CommandBridge>(&built, &app.states);
  // The registrations that follow hand their handlers to the bridge, which refuses unknown names
  // and names that already have a handler. A name claimed by two modules therefore stops start-up
  // here, instead of one handler silently replacing the other.
  if (auto commands = register_shell_commands(*bridge, built, *app.process); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = project::register_project_file_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = project::register_media_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = register_voiceover_command(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = project::register_derived_media_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_native_preview_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_audio_plugin_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_transition_plugin_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_effect_plugin_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  // Fills the frame member and leaves the reply empty, which tells the bridge to compare the byte
  // count and pack the answer itself.
  auto native_effect_frame = [](const CommandCall&,
                                const FrameRequest& request) -> std::expected<FrameResult, std::string> {
    auto frame = preview::render_native_effect_frame(request.effect_id, request.width, request.height, request.pixels,
                                                     request.params, request.time);
    if (!frame) return std::unexpected(frame.error());
    return FrameResult{{}, std::move(*frame)};
  };
  if (auto frames = bridge->set_frame_handler("run_native_effect_frame", native_effect_frame); !frames) {
    std::fprintf(stderr, "error while registering commands: %s\n", frames.error().c_str());
    return kStartupFailureStatus;
  }
  // The plug-in's answer goes on whole as the third member, so the bridge checks its length header
  // and forwards it without packing it again.
  auto exec_plugin_frame = [](const CommandCall&,
                              const FrameRequest& request) -> std::expected<FrameResult, std::string> {
    auto reply = preview::render_exec_plugin_frame({.plugin_id = request.effect_id,
                                                    .width = request.width,
                                                    .height = request.height,
                                                    .frames = request.frames,
                                                    .frame_index = request.frame_index,
                                                    .params = request.params,
                                                    .pixels = request.pixels});
    if (!reply) return std::unexpected(reply.error());
    return FrameResult{{}, {}, std::move(*reply)};
  };
  if (auto frames = bridge->set_frame_handler("run_effect_plugin_frame", exec_plugin_frame); !frames) {
    std::fprintf(stderr, "error while registering commands: %s\n", frames.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = project::register_reveal_command(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_native_video_decoder_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::register_pixel_tracking_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::reframe_analysis::register_reframe_analysis_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = preview::shot_boundary_analysis::register_shot_boundary_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = titles::register_system_font_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = titles::register_factory_style_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = titles::register_system_color_panel_command(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = titles::register_text_studio_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = titles::register_text_pack_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = camera::register_luna_camera_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  if (auto commands = update::register_crash_report_commands(*bridge); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  update::UpdateCommandSettings update_settings;
  update_settings.version = app.context.settings.version;
  update_settings.bundle_identifier = app.context.settings.identifier;
  update_settings.reveal = [](const std::string& path) { (void)project::reveal_path_in_finder(path); };
  update_settings.quit = [&built] { built.quit(); };
  update_settings.server_log = project::render_server_log_path();
  update_settings.bootstrap_log = project::render_bootstrap_log_path();
  // Reads the token at each call, so one written after start-up is picked up. A token that cannot
  // be read gives an empty list and not an error.
  update_settings.known_secrets = [] {
    auto token = project::read_service_token(project::service_token_path());
    return token ? std::vector<std::string>{std::move(*token)} : std::vector<std::string>{};
  };
  if (auto commands = update::register_app_update_commands(*bridge, std::move(update_settings)); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  // Publishes the whole command table to the shell once the modules have filled their slots. The
  // published callbacks point at the bridge, so it must stay alive as long as the shell can
  // receive a request.
  if (auto commands = bridge->register_commands(built.commands()); !commands) {
    std::fprintf(stderr, "error while registering commands: %s\n", commands.error().c_str());
    return kStartupFailureStatus;
  }
  // These go straight to the shell, outside the bridge and its table, and are registered here only
  // when the automation switch was given.
  if (app.automation) {
    if (auto diagnostics = register_diagnostics_commands(built); !diagnostics) {
      std::fprintf(stderr, "error while registering commands: %s\n", diagnostics.error().c_str());
      return kStartupFailureStatus;
    }
    if (auto probe = titles::register_system_color_panel_probe(built); !probe) {
      std::fprintf(stderr, "error while registering commands: %s\n", probe.error().c_str());
      return kStartupFailureStatus;
    }
  }
  built.on_run_event([&app](platform::ShellApp&, const platform::RunEvent& event) { handle_run_event(app, event); });
  platform::mark_startup("commands registered");
  // Blocks until the event loop has ended, and its status becomes that of run. The locals above
  // have to live until then because the shell's callbacks refer to them.
  return built.run(program, args);
}

}  // namespace korvel::app
