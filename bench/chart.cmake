# The chart on the largest log the program accepts: full redraws, pan and wheel steps, a zoomed
# view, and opening a log through the main window up to its first painted chart.
if(TARGET viewer)
  orvalin_bench(chart_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp
                DEPS viewer platform_display orvalin_assets logwriter)
endif()
