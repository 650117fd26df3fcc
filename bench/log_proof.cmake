# The log download's whole-file proof over the simulated random wire, hand-run (see README).
if(TARGET controller AND TARGET devsim)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    add_executable(log_proof_bench ${CMAKE_CURRENT_LIST_DIR}/log_proof_bench.cpp)
    target_include_directories(log_proof_bench PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(log_proof_bench PRIVATE controller devsim GTest::gtest GTest::gtest_main)
  endif()
endif()
