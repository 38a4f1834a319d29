# Run after a test program is built (cmake -P): lists its GoogleTest suites and writes one
# CTest test per suite into CTEST_FILE, so each suite's tests share one process. A process per
# test spent most of a sanitizer run starting programs: loading them, then Qt and the fonts.
#
#   -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=... [-D SERIAL=<pattern>]
#
# SERIAL is a GoogleTest pattern of tests that stall what every other test shares: they leave
# their suite's process and run alone, with no other test beside them.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}" OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot; its tests are indented.
  if(NOT line MATCHES "^([^ #][^ ]*)\\.$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  set(filter "${suite}.*")
  if(SERIAL)
    string(APPEND filter "-${SERIAL}")
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\")\n")
endforeach()
if(SERIAL)
  string(APPEND script
    "add_test([==[${SERIAL}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${SERIAL}]==])\n"
    "set_tests_properties([==[${SERIAL}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" RUN_SERIAL TRUE)\n")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
