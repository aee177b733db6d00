#pragma once

#include "platform/text/font_catalog.h"

#include <stdexcept>
#include <utility>

namespace korvel::platform {

// One font catalog for every test of this folder; opening it is the slow part.
inline const FontCatalog& catalog() {
  static FontCatalog instance = [] {
    auto opened = FontCatalog::open();
    if (!opened) throw std::runtime_error(opened.error());
    return std::move(*opened);
  }();
  return instance;
}

}  // namespace korvel::platform
