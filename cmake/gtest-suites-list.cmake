# cmake -DTEST_EXECUTABLE=... -DTEST_WORKING_DIR=... -DTEST_EXCLUDE=a:b -DTEST_PROPERTIES=... \
#       -DTEST_DISCOVERY_TIMEOUT=... -DCTEST_FILE=... -P gtest-suites-list.cmake
# Lists the suites of a GoogleTest program and writes CTEST_FILE: one ctest entry per
# suite (see GTestSuites.cmake).
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}${errors}")
endif()

# Value-parameter comments ("# GetParam() = ...") may hold any character, including the
# list separator; only the names before them matter.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# A suite line starts in the first column and ends its name with a dot ("Suite.",
# "Prefix/Suite.", "Suite/0.  # TypeParam = int"); its cases follow, indented.
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  *#.*$" "" line "${line}")
  if(line MATCHES "^Running main\\(\\) from ")
    continue()  # gtest_main's greeting
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(enabled_${suite} 0)
  elseif(line MATCHES "^  +([^ ]+)$" AND NOT suite STREQUAL "")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
    endif()
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "Unexpected line in the test list of ${TEST_EXECUTABLE}: '${line}'")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests:\n${listing}")
endif()

set(properties "")
foreach(word IN LISTS TEST_PROPERTIES)
  string(APPEND properties " [==[${word}]==]")
endforeach()

set(exclude "")
if(NOT TEST_EXCLUDE STREQUAL "")
  set(exclude "-${TEST_EXCLUDE}")
endif()

set(out "# Generated from the test list of ${TEST_EXECUTABLE}.\n")
foreach(suite IN LISTS suites)
  set(name "[==[${suite}]==]")
  string(APPEND out
    "add_test(${name} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*${exclude}]==])\n"
    "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]${properties})\n")
  if(enabled_${suite} EQUAL 0)
    # Only disabled cases: shown as such, as GoogleTest would not run them either.
    string(APPEND out "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}.tmp" "${out}")
file(COPY_FILE "${CTEST_FILE}.tmp" "${CTEST_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${CTEST_FILE}.tmp")
