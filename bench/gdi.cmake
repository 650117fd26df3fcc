# The drawing layer on the chart's heavy paths: a million-segment curve with cosmetic and wide
# pens, many short labels, and presenting a full-HD buffer.
if(TARGET platform_gdi)
  orvalin_bench(gdi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bench.cpp DEPS platform_gdi)
endif()
