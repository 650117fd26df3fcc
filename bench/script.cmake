# The script engine's interpreter: an arithmetic loop and many calls of a small function.
if(TARGET script)
  orvalin_bench(script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp DEPS script)
endif()
