// The bodies pages send to the command bridge and to the shell's built-ins: the first byte picks a
// command of the table, the rest is the JSON body. The body goes through the parse the page scheme
// uses, is written out and copied as answers and events do, and is decoded for the command and as
// built-in options.
#include "app/bridge/command_bridge.h"
#include "app/bridge/command_table.h"
#include "fuzz/fuzz_driver.h"
#include "platform/shell/builtin_arguments.h"
#include "platform/system/json_text.h"

#include <string_view>

namespace {

void read_builtin_options(const nlohmann::json& body) {
  for (const char* builtin : {"dialog.open", "dialog.save", "dialog.message", "window.set_fullscreen"}) {
    auto args = korvel::platform::BuiltinArguments::read(body, builtin);
    if (!args) continue;
    (void)args->text("title");
    (void)args->text("defaultPath");
    (void)args->flag("multiple");
    (void)args->flag("value");
    auto filters = args->record_list("filters");
    if (!filters) continue;
    for (const auto& filter : *filters) {
      (void)filter.text("name");
      (void)filter.text_list("extensions");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto table = korvel::app::command_table();
  const auto& spec = table[data[0] % table.size()];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  auto parsed = korvel::platform::parse_json_body(body, "the arguments are");
  if (!parsed) return 0;
  (void)parsed->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  korvel::platform::CommandRequest request;
  request.name = std::string(spec.name);
  request.payload = *parsed;
  (void)korvel::app::decode_command_call(spec, request, nullptr, nullptr);
  read_builtin_options(*parsed);
  return 0;
}
