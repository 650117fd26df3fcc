# The controller link's settings exchange, log listing and download against the protocol's
# floor, with the simulated devices.
if(TARGET controller AND TARGET devsim)
  orvalin_bench(controller_link_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_link_bench.cpp
                DEPS controller devsim)
endif()
