# Variant arithmetic of the script engine's inner loop.
if(TARGET classlib_base)
  orvalin_bench(variant_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/variant_bench.cpp DEPS classlib_base)
endif()
