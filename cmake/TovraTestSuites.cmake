# Run after a test program is built (cmake -P): lists its GoogleTest suites and writes CTest
# tests into CTEST_FILE, each running a few suites in one process. A process per test, then per
# suite, spent much of a sanitizer run starting programs (loading them, the sanitizers' own
# start and their leak check at the end), most of all on a machine of two cores.
#
#   -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=... [-D SERIAL=<pattern>]
#     [-D ALONE=<suite>;<suite>...]
#
# ALONE names suites long enough to keep a test of their own, so that a machine of many cores
# runs them beside the rest instead of after a group that holds them.
# SERIAL is a GoogleTest pattern of tests that stall what every other test shares: they leave
# their suite's process and run alone, with no other test beside them.
cmake_minimum_required(VERSION 3.20)  # a script run has no project to set its policies
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}" OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# Suites per CTest test: few enough that a machine of eight cores still has tests to share out.
set(suites_per_test 6)
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot; its tests are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.$")
    if(CMAKE_MATCH_1 IN_LIST ALONE)
      list(APPEND alone_suites "${CMAKE_MATCH_1}")
    else()
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS alone_suites)
  set(filter "${suite}.*")
  if(SERIAL)
    string(APPEND filter "-${SERIAL}")
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\")\n")
endforeach()
list(LENGTH suites count)
set(first 0)
while(first LESS count)
  math(EXPR last "${first} + ${suites_per_test} - 1")
  if(last GREATER_EQUAL count)
    math(EXPR last "${count} - 1")
  endif()
  set(filter "")
  foreach(i RANGE ${first} ${last})
    list(GET suites ${i} suite)
    string(APPEND filter "${suite}.*:")
  endforeach()
  string(REGEX REPLACE ":$" "" filter "${filter}")
  if(SERIAL)
    string(APPEND filter "-${SERIAL}")
  endif()
  list(GET suites ${first} first_suite)
  list(GET suites ${last} last_suite)
  if(first EQUAL last)
    set(name "${first_suite}")
  else()
    set(name "${first_suite}..${last_suite}")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\")\n")
  math(EXPR first "${last} + 1")
endwhile()
if(SERIAL)
  string(APPEND script
    "add_test([==[${SERIAL}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${SERIAL}]==])\n"
    "set_tests_properties([==[${SERIAL}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" RUN_SERIAL TRUE)\n")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
