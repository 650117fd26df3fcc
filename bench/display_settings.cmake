# A curve switched in a display-settings window on a 1,000,000-record log: the chart follows.
if(TARGET viewer)
  orvalin_bench(display_settings_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_settings_bench.cpp
                DEPS viewer platform_display orvalin_assets logwriter)
endif()
