# Report layout engine: preparing a 200-page report of data bands; a page of a million rows read back.
orvalin_bench(report_engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_engine_bench.cpp DEPS report ZLIB::ZLIB)
