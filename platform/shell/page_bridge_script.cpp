#include "platform/shell/page_bridge_script.h"

#include <nlohmann/json.hpp>

namespace korvel::platform {
namespace {

// Transport, as the core's page-scheme handler serves it:
//   POST /ipc/<command>            JSON arguments
//   POST <commandBaseUrl><command> raw bytes with x- headers, on the loopback endpoint (the web
//                                  view moves big bodies far faster over HTTP than over our scheme)
//   POST /event/<name>             JSON payload, delivered to core listeners and every window
//   POST /builtin/<module>/<op>    JSON arguments of a built-in window or dialog operation
// Answers: 200 application/json (a value), 200 application/octet-stream (bytes), any other
// status with a text body (the failure message, which the promise rejects with).
constexpr const char* kScript = R"JS((function () {
  'use strict';
  if (window.__KORVEL_INTERNALS__) return;
  const settings = Object.freeze(__KORVEL_SETTINGS__);
  const listeners = new Map();
  let nextListenerId = 1;

  function failureText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  async function post(path, body, headers, url) {
    let response;
    try {
      response = await fetch(url || settings.origin + path, { method: 'POST', body: body, headers: headers });
    } catch (error) {
      throw failureText(error);
    }
    if (!response.ok) throw await response.text();
    const type = (response.headers.get('content-type') || '').toLowerCase();
    if (type.startsWith('application/json')) return response.json();
    return response.arrayBuffer();
  }

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  function plainHeaders(given) {
    const headers = {};
    if (!given) return headers;
    if (typeof Headers !== 'undefined' && given instanceof Headers) {
      given.forEach(function (value, name) { headers[name] = value; });
    } else {
      for (const name of Object.keys(given)) headers[name] = String(given[name]);
    }
    return headers;
  }

  function invoke(command, args, options) {
    const headers = plainHeaders(options && options.headers);
    if (isBytes(args)) {
      headers['Content-Type'] = 'application/octet-stream';
      headers['x-korvel-window'] = settings.windowLabel;
      return post(null, args, headers, settings.commandBaseUrl + encodeURIComponent(command));
    }
    headers['Content-Type'] = 'application/json';
    return post('/ipc/' + encodeURIComponent(command), JSON.stringify(args === undefined ? {} : args), headers);
  }

  function builtin(module, operation, args) {
    return post('/builtin/' + encodeURIComponent(module) + '/' + encodeURIComponent(operation),
      JSON.stringify(args === undefined ? {} : args), { 'Content-Type': 'application/json' });
  }

  function listen(event, handler) {
    let handlers = listeners.get(event);
    if (!handlers) {
      handlers = new Map();
      listeners.set(event, handlers);
    }
    const id = nextListenerId++;
    handlers.set(id, handler);
    return Promise.resolve(function unlisten() {
      const current = listeners.get(event);
      if (!current) return;
      current.delete(id);
      if (current.size === 0) listeners.delete(event);
    });
  }

  function once(event, handler) {
    let stop = null;
    let fired = false;
    const started = listen(event, function (message) {
      if (fired) return;
      fired = true;
      if (stop) stop();
      handler(message);
    });
    return started.then(function (unlisten) {
      stop = unlisten;
      if (fired) unlisten();
      return unlisten;
    });
  }

  function emit(event, payload) {
    return post('/event/' + encodeURIComponent(event), JSON.stringify(payload === undefined ? null : payload),
      { 'Content-Type': 'application/json' }).then(function () { return undefined; });
  }

  function dispatchEvent(event, payload) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const entry of Array.from(handlers)) {
      try {
        entry[1]({ event: event, id: entry[0], payload: payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function convertFileSrc(path) {
    return settings.mediaBaseUrl + '?path=' + encodeURIComponent(String(path)).replace(/%2F/g, '/');
  }

  const internals = Object.freeze({
    origin: settings.origin,
    windowLabel: settings.windowLabel,
    mediaBaseUrl: settings.mediaBaseUrl,
    version: settings.version,
    automation: settings.automation,
    invoke: invoke,
    builtin: builtin,
    listen: listen,
    once: once,
    emit: emit,
    dispatchEvent: dispatchEvent,
    convertFileSrc: convertFileSrc,
  });

  function currentWindow() {
    const call = function (operation, args) { return builtin('window', operation, args); };
    return Object.freeze({
      label: settings.windowLabel,
      title: function () { return call('title'); },
      setTitleBarStyle: function (style) { return call('set_title_bar_style', { style: style }); },
      isFullscreen: function () { return call('is_fullscreen'); },
      setFullscreen: function (value) { return call('set_fullscreen', { value: Boolean(value) }); },
      isMaximized: function () { return call('is_maximized'); },
      toggleMaximize: function () { return call('internal_toggle_maximize'); },
      startDragging: function () { return call('start_dragging'); },
    });
  }

  Object.defineProperty(window, '__KORVEL_INTERNALS__', { value: internals, enumerable: false });
  Object.defineProperty(window, '__KORVEL__', {
    enumerable: false,
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke, convertFileSrc: convertFileSrc }),
      event: Object.freeze({ listen: listen, once: once, emit: emit }),
      window: Object.freeze({ getCurrentWindow: currentWindow }),
      dialog: Object.freeze({
        open: function (options) { return builtin('dialog', 'open', options || {}); },
        save: function (options) { return builtin('dialog', 'save', options || {}); },
        message: function (message, options) {
          const given = typeof options === 'string' ? { title: options } : (options || {});
          return builtin('dialog', 'message', Object.assign({}, given, { message: String(message) }));
        },
      }),
    }),
  });
})();
)JS";

}  // namespace

std::string page_bridge_script(const PageBridgeSettings& settings) {
  nlohmann::json values = {
      {"origin", settings.origin},   {"windowLabel", settings.window_label}, {"mediaBaseUrl", settings.media_base_url},
      {"commandBaseUrl", settings.command_base_url},
      {"version", settings.version}, {"automation", settings.automation},
  };
  std::string script = kScript;
  constexpr std::string_view kMarker = "__KORVEL_SETTINGS__";
  script.replace(script.find(kMarker), kMarker.size(), values.dump());
  return script;
}

std::string event_dispatch_script(const std::string& name, const std::string& payload_json) {
  return "window.__KORVEL_INTERNALS__&&window.__KORVEL_INTERNALS__.dispatchEvent(" + nlohmann::json(name).dump() + "," +
         payload_json + ");";
}

}  // namespace korvel::platform
