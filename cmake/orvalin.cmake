# Helpers shared by every folder's CMakeLists.txt.

# orvalin_library(<target> [DEPS <targets...>])
# One static library per folder, made of every .cpp in that folder.
function(orvalin_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

set(ORVALIN_TEST_TIMEOUT 240 CACHE STRING "Seconds a GoogleTest suite may run under CTest")

# What every test runs with. The printers: a CUPS server address of the build's own, where no
# server listens, so that a test never sees the printers of the machine it runs on (nor its
# default one, which changes the paper and the printer chosen) and never prints on them; it meets
# what a machine without CUPS offers, the PDF file printer, and tests of printer choice put their
# destinations in place of CUPS themselves.
set(ORVALIN_TEST_ENVIRONMENT "CUPS_SERVER=${PROJECT_BINARY_DIR}/tests/no-cups-server.sock")

# orvalin_test_environment()
# Gives the tests registered so far with add_test in the calling folder the environment every
# test runs with; a folder that registers tests with add_test calls it at its end (a test's own
# ENVIRONMENT is added with set_property(TEST <name> APPEND PROPERTY ENVIRONMENT ...)).
function(orvalin_test_environment)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_test IN LISTS _tests)
    set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT ${ORVALIN_TEST_ENVIRONMENT})
  endforeach()
endfunction()

# orvalin_test(<name> SOURCES <files...> DEPS <targets...> [PROPERTIES <name value>...])
# A GoogleTest executable whose suites are registered one by one with CTest (a suite's tests run
# in one process; gtest_suites.cmake says why); PROPERTIES go to every one of them (RESOURCE_LOCK
# for tests that share something, such as the X screen; a TIMEOUT of its own for a suite slower than
# the default). A suite gets ORVALIN_TEST_TIMEOUT seconds, far below CTest's 600, so that a hang
# shows as one failed suite rather than a stalled run. One test runs by hand with
# `<executable> --gtest_filter=Suite.Test`.
function(orvalin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVALIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVALIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The tests' own code is compiled for a short build; the code under test keeps the build's
  # optimisation (and the sanitizers), which is what the test builds are there to check. A
  # sanitizer's report names the test function of a frame in the tests' code; the line tables
  # are kept for the code under test.
  if(ORVALIN_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -g0)
  elseif(ORVALIN_TSAN)
    target_compile_options(${name} PRIVATE -g0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  set(_suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DDIR=${CMAKE_CURRENT_BINARY_DIR}
            -DOUT=${_suites} -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    BYPRODUCTS ${_suites}
    VERBATIM)
  # CTest reads the suites when it runs; an executable that did not build shows as one failing test.
  set(_env "ORVALIN_DATA=${PROJECT_SOURCE_DIR}/tests/data" ${ORVALIN_TEST_ENVIRONMENT})
  set(_props TIMEOUT ${ORVALIN_TEST_TIMEOUT} ${ARG_PROPERTIES})
  # the environment is one property value, a list kept whole in one bracket argument
  set(_quoted " ENVIRONMENT [==[${_env}]==]")
  foreach(_p IN LISTS _props)
    string(APPEND _quoted " [==[${_p}]==]")
  endforeach()
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include}
    "if(EXISTS [==[${_suites}]==])\n"
    "  include([==[${_suites}]==])\n"
    "  if(orvalin_suites)\n"
    "    set_tests_properties(\${orvalin_suites} PROPERTIES${_quoted})\n"
    "  endif()\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# orvalin_bench(<name> SOURCES <files...> DEPS <targets...>)
function(orvalin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
