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

# orvalin_test(<name> SOURCES <files...> DEPS <targets...> [PROPERTIES <name value>...])
# A GoogleTest executable whose tests are registered one by one with CTest; PROPERTIES go to
# every one of them (RESOURCE_LOCK for tests that share something, such as the X screen).
function(orvalin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVALIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVALIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVALIN_DATA=${PROJECT_SOURCE_DIR}/tests/data" ${ARG_PROPERTIES})
endfunction()

# orvalin_bench(<name> SOURCES <files...> DEPS <targets...>)
function(orvalin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
