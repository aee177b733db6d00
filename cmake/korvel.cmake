# korvel_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [DISPLAY])
# One GoogleTest executable, registered with CTest under the label of its subsystem folder, so
# `ctest -L project` runs one subsystem. DISPLAY runs it on an X display (a private Xvfb without one).
function(korvel_test name)
  cmake_parse_arguments(KT "DISPLAY" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT KT_LABEL)
    message(FATAL_ERROR "korvel_test(${name}) needs a LABEL")
  endif()
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(KT_DISPLAY)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS ${KT_LABEL}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "KORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};KORVEL_BUILD_DIR=${PROJECT_BINARY_DIR};${KT_ENV}")
endfunction()
