# Run as a script after a test executable is linked: lists its GoogleTest suites and writes OUT,
# a CTest file that registers one test per suite (EXE --gtest_filter=Suite.*), run in DIR.
# A process per suite rather than per test: starting a sanitizer build's process costs more than
# most tests take, and the tests of a suite already share one process when run by hand.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${DIR}"
                OUTPUT_VARIABLE _listing
                RESULT_VARIABLE _rc
                TIMEOUT 60)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${EXE} (exit ${_rc}):\n${_listing}")
endif()
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_body "set(orvalin_suites)\n")
foreach(_line IN LISTS _lines)
  # suite lines start in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    string(APPEND _body "add_test([==[${_suite}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
                        "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==])\n"
                        "list(APPEND orvalin_suites [==[${_suite}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}.tmp" "${_body}")
file(RENAME "${OUT}.tmp" "${OUT}")
