# The message loop's longest pass while the controller windows read, write and download
# through the simulated devices.
if(TARGET controller_windows AND TARGET devsim)
  orvalin_bench(controller_loop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_loop_bench.cpp
                DEPS controller_windows devsim platform_display orvalin_assets)
endif()
