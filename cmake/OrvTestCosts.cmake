# The seconds each test took in a run of the sanitizer build, from
# tests/test_costs.txt ("<test> <seconds>" a line, as ctest's own
# Testing/Temporary/CTestCostData.txt has them). They give each test
#  - its COST, so that a run without cost data of its own (a fresh clone)
#    still starts the longest tests first and no core is left at the end
#    with one long test;
#  - its TIMEOUT: ORV_TEST_TIMEOUT_FACTOR times the seconds, at least
#    ORV_TEST_TIMEOUT_MIN, room for a machine twice as slow and busy.
# A test <program>_<k>of<n> of a program run in n shards, if not listed
# itself, takes an n-th of the program's seconds.
set(ORV_TEST_COSTS ${PROJECT_SOURCE_DIR}/tests/test_costs.txt)
set(ORV_TEST_TIMEOUT_FACTOR 3)
set(ORV_TEST_TIMEOUT_MIN 120)
set(ORV_TEST_TIMEOUT_UNLISTED 600)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORV_TEST_COSTS})
file(STRINGS ${ORV_TEST_COSTS} orv_cost_lines REGEX "^[A-Za-z0-9_]+ [0-9.]+")
foreach(line IN LISTS orv_cost_lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 test)
  list(GET fields 1 seconds)
  set_property(GLOBAL PROPERTY ORV_COST_${test} ${seconds})
endforeach()

# The listed seconds of <test> in <var>, empty when it is not listed.
function(orv_test_cost_of test var)
  get_property(seconds GLOBAL PROPERTY ORV_COST_${test})
  if("${seconds}" STREQUAL "" AND test MATCHES "^(.+)_[0-9]+of([0-9]+)$")
    set(shards ${CMAKE_MATCH_2})
    get_property(seconds GLOBAL PROPERTY ORV_COST_${CMAKE_MATCH_1})
    if(NOT "${seconds}" STREQUAL "")
      string(REGEX REPLACE "\\..*" "" seconds "${seconds}")
      math(EXPR seconds "(${seconds} + ${shards} - 1) / ${shards}")
    endif()
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# Sets the COST and TIMEOUT of <test> from its listed seconds; a test not
# listed yet (a new one) gets ORV_TEST_TIMEOUT_UNLISTED.
function(orv_test_cost test)
  orv_test_cost_of(${test} seconds)
  if("${seconds}" STREQUAL "")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ORV_TEST_TIMEOUT_UNLISTED})
    return()
  endif()
  string(REGEX REPLACE "\\..*" "" whole "${seconds}")
  math(EXPR timeout "${whole} * ${ORV_TEST_TIMEOUT_FACTOR}")
  if(timeout LESS ORV_TEST_TIMEOUT_MIN)
    set(timeout ${ORV_TEST_TIMEOUT_MIN})
  endif()
  set_tests_properties(${test} PROPERTIES COST ${seconds} TIMEOUT ${timeout})
endfunction()
