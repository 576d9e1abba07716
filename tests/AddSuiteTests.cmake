# Run after a test program is built: lists its test suites and writes a CTest
# file with one test per suite, each running that suite in one process.
#   cmake -DPROGRAM=... -DLABEL=... -DENVIRONMENT=... [-DCOSTS=Suite=N;...] -DOUTPUT=... -P AddSuiteTests.cmake
# COSTS gives suites that run long a CTest COST (their seconds), so that
# `ctest -j` starts them first even before it has timed a run of its own.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line ${lines})
  # Suite lines start in the first column and end with a dot ("Suite." or
  # "Prefix/Suite." for parameterised ones, maybe followed by a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${suite}]==] \"${PROGRAM}\" [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES LABELS ${LABEL} ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    foreach(cost ${COSTS})
      if(cost MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        string(APPEND content
          "set_tests_properties([==[${suite}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
      endif()
    endforeach()
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
