# velmora_add_test(NAME [DISPLAY] SOURCES a.cc b.cc LIBS velmora_x ...)
# One GoogleTest binary; every test case becomes a CTest test. Tests see
# VELMORA_TEST_DATA (tests/data) and VELMORA_BIN (build/bin), and include the
# shared helpers of tests/ as "support/...". Tests that link the GUI harness
# share one display, where another test's window could take the keyboard
# focus from under typed keys: they run one at a time (beside the others).
# They, and those marked DISPLAY (which start an X server of their own),
# carry the label "display", so that a run can leave them out (ctest -LE
# display). Those marked DISPLAY drive a whole program with keys sent through
# X: a program starved of the processor takes a burst of keys before it has
# laid out what the first of them showed, so they run alone (RUN_SERIAL).
function(velmora_add_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VELMORA_BIN="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(lock "")
  set(labels "")
  if("velmora_tk_testing" IN_LIST ARG_LIBS)
    set(lock RESOURCE_LOCK x_display)
    set(labels LABELS display)
  elseif(ARG_DISPLAY)
    set(labels LABELS display)
    set(lock RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ${lock} ${labels})
endfunction()
