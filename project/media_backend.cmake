# Media backend: the media tool locator, probing, import, asset thumbnails, drop forwarding and
# the media commands.
pkg_check_modules(KORVEL_GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
list(APPEND KORVEL_PROJECT_SOURCES
  asset_thumbnails.cpp
  media_commands.cpp
  media_import.cpp
  media_probe.cpp
  media_tools.cpp
  voiceover_recording.cpp
)
list(APPEND KORVEL_PROJECT_LIBS PkgConfig::KORVEL_GDK_PIXBUF korvel_platform_shell)

korvel_test(media_backend_test LABEL project
  SOURCES
    tests/media_commands_test.cpp
    tests/media_drop_forwarding_test.cpp
    tests/media_import_test.cpp
    tests/media_probe_test.cpp
    tests/media_thumbnails_test.cpp
    tests/media_tools_test.cpp
    tests/voiceover_recording_test.cpp
  LIBS korvel_project)

# App tests drop files onto the editor with this stand-in for the file manager: a real
# drag-and-drop source driven through the X test extension.
pkg_check_modules(KORVEL_DROP_SOURCE REQUIRED IMPORTED_TARGET gtk+-3.0 xtst x11)
add_executable(media_drop_source tests/media_drop_source.cpp)
target_link_libraries(media_drop_source PRIVATE PkgConfig::KORVEL_DROP_SOURCE)
