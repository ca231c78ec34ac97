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

# velmora_add_twm_test(NAME [SERIAL] [FILTER gtest-filter])
# The GUI test binary NAME (made by velmora_add_test) once more, on an X
# display of its own managed by twm (tests/support/under_twm.sh): the tests
# of the keyboard focus must hold with a window manager handing the focus
# over and placing the windows as without one. FILTER picks its tests (all
# of them without one); SERIAL runs it alone, for the binaries that drive
# whole programs (those marked DISPLAY). Linux only: the Windows build's
# binaries run under twm already (scripts/test-windows.sh).
function(velmora_add_twm_test name)
  cmake_parse_arguments(ARG "SERIAL" "FILTER" "" ${ARGN})
  if(WIN32)
    return()
  endif()
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  add_test(NAME ${name}_under_twm
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/under_twm.sh $<TARGET_FILE:${name}>
                   --gtest_filter=${ARG_FILTER})
  set_tests_properties(${name}_under_twm PROPERTIES TIMEOUT 600 LABELS "display;twm")
  if(ARG_SERIAL)
    set_tests_properties(${name}_under_twm PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
