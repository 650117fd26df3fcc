# Printing: a 600 dpi A4 page of a chart and its labels written as PDF, with the peak memory of
# the process.
if(TARGET platform_print)
  orvalin_bench(print_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp DEPS platform_print)
endif()
