# Project files: folders and path stamping, opening and saving, crash-safe writes and recovery
# versions, the project lock, managed media for a new root, recent projects, the thumbnail cache.
list(APPEND KORVEL_PROJECT_SOURCES
  managed_media.cpp
  project_file_commands.cpp
  project_lock.cpp
  project_open.cpp
  project_paths.cpp
  project_recovery.cpp
  project_save.cpp
  project_thumbnails.cpp
  recent_projects.cpp
  reveal_path.cpp
  user_file_commands.cpp
  ai_gen_library.cpp
)
# The commands set their handlers on the shell's call-handler table and show the shell's dialogs.
list(APPEND KORVEL_PROJECT_LIBS korvel_platform_shell)

korvel_test(project_files_test LABEL project
  SOURCES tests/project_paths_test.cpp tests/project_save_test.cpp tests/project_lock_test.cpp
          tests/project_recent_test.cpp tests/project_managed_media_test.cpp tests/project_open_test.cpp
          tests/project_file_commands_test.cpp tests/project_reveal_test.cpp
          tests/user_file_commands_test.cpp tests/ai_gen_library_test.cpp
  LIBS korvel_project)
