# tolvane_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [ARGS ...] [DISPLAY] [TIMEOUT s] [QT_APP core|gui|widgets])
# tolvane_test(NAME PROGRAM other [LABELS ...] [ENV ...] [ARGS ...] [DISPLAY] [TIMEOUT s]) runs the test
# program `other` once more under another name, with its own arguments and environment.
# VECTOR_BUILDS registers the program once for each build of the interpreter's vector kernels, as NAME_avx512,
# NAME_avx2 and NAME_baseline with TOLVANE_VECTOR_BUILD set; the program skips a build the processor lacks.
# A GoogleTest program registered with CTest. Widget tests run on the offscreen
# platform unless DISPLAY is given, in which case they use the test display
# (started by scripts/test) and get the label "display". QT_APP gives the test a main that
# creates that kind of Qt application object first. Every test program shares one
# precompiled header (tolvane_test_pch in tests/support), and one with several sources is
# built as one unit.
# A program that skips tests and fails none exits with this code, which CTest reports as skipped.
set(TOLVANE_TEST_SKIPPED_EXIT_CODE 77)
# Each test program carries the debug information of every library it links; compressed, the
# tests take a third of the disk. Only test programs: valgrind, which the benchmarks run under,
# cannot read zstd sections.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--compress-debug-sections=zstd" TOLVANE_LINKER_COMPRESSES_DEBUG)
# One CTest entry of tolvane_test: the caller's program, arguments, labels, time-out and display.
function(_tolvane_add_test test env)
  add_test(NAME ${test} COMMAND ${program} ${ARG_ARGS})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    SKIP_RETURN_CODE ${TOLVANE_TEST_SKIPPED_EXIT_CODE})
  if(ARG_DISPLAY)
    # One display for the whole run: tests that grab keys or the desktop must not overlap.
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK test_display)
  endif()
endfunction()

function(tolvane_test name)
  cmake_parse_arguments(ARG "DISPLAY;VECTOR_BUILDS" "TIMEOUT;QT_APP;PROGRAM" "SOURCES;LIBS;LABELS;ENV;ARGS" ${ARGN})
  set(builds "")
  if(ARG_VECTOR_BUILDS)
    set(builds avx512 avx2 baseline)
  endif()
  if(ARG_PROGRAM)
    set(program ${ARG_PROGRAM})
  else()
    set(program ${name})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT_APP)
      set(test_main tolvane_qt_test_main_${ARG_QT_APP})
    else()
      set(test_main tolvane_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${test_main} tolvane_test_base)
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests" UNITY_BUILD ON)
    target_precompile_headers(${name} REUSE_FROM tolvane_test_pch)
    if(TOLVANE_LINKER_COMPRESSES_DEBUG)
      target_link_options(${name} PRIVATE "LINKER:--compress-debug-sections=zstd")
    endif()
  endif()
  set(env ${ARG_ENV} "TOLVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TOLVANE_BIN_DIR=${TOLVANE_BIN_DIR}"
          "TOLVANE_DEPS_DIR=${TOLVANE_DEPS_DIR}")
  set(labels ${ARG_LABELS})
  if(ARG_DISPLAY)
    list(APPEND labels display)
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT builds)
    _tolvane_add_test(${name} "${env}")
  endif()
  foreach(build IN LISTS builds)
    _tolvane_add_test(${name}_${build} "${env};TOLVANE_VECTOR_BUILD=${build}")
  endforeach()
endfunction()
