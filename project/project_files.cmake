# Project files: folders and path stamping, opening and saving, crash-safe writes and recovery
# versions, the project lock, managed media for a new root, recent projects, the thumbnail cache.
list(APPEND KORVEL_PROJECT_SOURCES
  managed_media.cpp
  project_lock.cpp
  project_paths.cpp
  project_save.cpp
  recent_projects.cpp
)
