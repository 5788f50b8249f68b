# zelt_add_gtest_suites(TARGET [DISCOVERY_TIMEOUT seconds] [EXCLUDE pattern ...]
#                       [PROPERTIES name value ...])
#
# Registers one ctest entry per GoogleTest suite of TARGET, named after the suite and
# running its cases in one process (--gtest_filter=Suite.*). A sanitizer-built program
# pays its start-up once per suite rather than once per case, and `ctest -R Suite` still
# picks a suite; a failing case is named in the entry's output. Cases that match an
# EXCLUDE pattern (GoogleTest filter syntax, "Suite.Case*") are left out of every entry;
# PROPERTIES are set on every entry.
#
# Like gtest_discover_tests, the suites are listed after each link of TARGET, so a new
# suite is registered by the build that adds it.
set(ZELT_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest-suites-list.cmake)

function(zelt_add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "EXCLUDE;PROPERTIES")
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  list(JOIN arg_EXCLUDE ":" exclude)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}_tests.cmake
    COMMAND ${CMAKE_COMMAND}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
            -D "TEST_EXCLUDE=${exclude}"
            -D "TEST_PROPERTIES=${arg_PROPERTIES}"
            -D TEST_DISCOVERY_TIMEOUT=${arg_DISCOVERY_TIMEOUT}
            -D CTEST_FILE=${base}_tests.cmake
            -P ${ZELT_GTEST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
