# The drawing layer on the chart's heavy paths: a million-segment curve with cosmetic and wide
# pens, short segments of 1, 2 and 3 pixels at several slopes and caps, the zoomed-out 21-curve
# redraw after per-column reduction, many short labels, and presenting a full-HD buffer.
if(TARGET platform_gdi)
  orvalin_bench(gdi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bench.cpp DEPS platform_gdi)
endif()
