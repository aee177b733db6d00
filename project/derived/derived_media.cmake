# Derived media: video proxies, filmstrips, freeze frames, waveform pictures and the program cache,
# with their commands. Included by project/CMakeLists.txt.
list(APPEND KORVEL_PROJECT_SOURCES
  derived/audio_waveform.cpp
  derived/derived_media_commands.cpp
  derived/filmstrip.cpp
  derived/freeze_frame.cpp
  derived/program_cache.cpp
  derived/source_stamp.cpp
  derived/stall_watch.cpp
  derived/video_proxy.cpp
)

korvel_test(derived_media_test LABEL project
  SOURCES
    tests/derived_audio_waveform_test.cpp
    tests/derived_filmstrip_test.cpp
    tests/derived_freeze_frame_test.cpp
    tests/derived_media_commands_test.cpp
    tests/derived_named_pipe_test.cpp
    tests/derived_program_cache_test.cpp
    tests/derived_video_proxy_test.cpp
  LIBS korvel_project)
