# One place for the flags every target gets, and one way to register tests.

function(project_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports impossible overlaps inside std::string's own inlined
    # appends at -O2 (e.g. "a" + std::string(n, ' ')); the warning says
    # nothing about this code.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TALLYVERSE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TALLYVERSE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TALLYVERSE_FUZZ)
    # Every library the targets link is instrumented for libFuzzer's coverage;
    # only the targets themselves link its driver (fuzz/CMakeLists.txt).
    target_compile_options(${target} PRIVATE
      -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# add_unit_test(name [LABEL unit|program] SOURCES a_test.cpp ... LIBS lib ...)
#
# Every test carries one label, so that a part of the suite runs alone
# (ctest -L unit):
#   unit     a module by itself, or a few modules on fakes; the default
#   program  a whole program, on the in-memory terminal or run as a process
#   e2e      the programs in a real terminal or installed (tests/e2e)
set(TALLYVERSE_TEST_LABELS unit program e2e)

function(add_unit_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT TALLYVERSE_TESTS)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_LABEL IN_LIST TALLYVERSE_TEST_LABELS)
    message(FATAL_ERROR "${name}: test label '${ARG_LABEL}' is none of ${TALLYVERSE_TEST_LABELS}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  project_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TALLYVERSE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS ${ARG_LABEL})
endfunction()
