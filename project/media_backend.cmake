# Media backend: the media tool locator, probing, import, asset thumbnails, drop forwarding and
# the media commands.
pkg_check_modules(KORVEL_GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
list(APPEND KORVEL_PROJECT_SOURCES
  asset_thumbnails.cpp
  media_commands.cpp
  media_import.cpp
  media_probe.cpp
  media_tools.cpp
)
list(APPEND KORVEL_PROJECT_LIBS PkgConfig::KORVEL_GDK_PIXBUF korvel_platform_shell korvel_command_bridge)

korvel_test(media_backend_test LABEL project
  SOURCES
    tests/media_commands_test.cpp
    tests/media_drop_forwarding_test.cpp
    tests/media_import_test.cpp
    tests/media_probe_test.cpp
    tests/media_thumbnails_test.cpp
    tests/media_tools_test.cpp
  LIBS korvel_project)
