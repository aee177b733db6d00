/*
 * Translates GDK's live keymap state into the program's own modifier bits.
 */
#include "platform/shell/modifier_keys.h"

#include <gdk/gdk.h>

namespace korvel::platform {

std::int32_t current_modifier_keys() noexcept {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 0;
  const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
  std::int32_t keys = 0;
  if ((state & GDK_CONTROL_MASK) != 0) keys |= kModifierCtrl;
  if ((state & GDK_SHIFT_MASK) != 0) keys |= kModifierShift;
  if ((state & GDK_MOD1_MASK) != 0) keys |= kModifierAlt;
  // Super can show up as its virtual bit or as Mod4; either or both set one bit, so Ctrl+Super
  // gives 1 | 8 = 9.
  if ((state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0) keys |= kModifierSuper;
  return keys;
}

}  // namespace korvel::platform
