#pragma once

namespace korvel::platform {
class ShellApp;
}

namespace korvel::app {

// Closing the main window (its close button, the menu's quit, Ctrl+Q) while the open project has
// unsaved changes asks the page first: the page reports whether it has any, is asked when the
// window is to close, and answers when the user saved or let the changes go; a cancelled question
// keeps the window. Main thread; registered once before the loop runs.
void register_quit_guard(platform::ShellApp& shell);

}  // namespace korvel::app
