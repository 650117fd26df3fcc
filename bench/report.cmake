# The settings printouts: the Tarvo printout filled, prepared and rendered; one 600 dpi A4 page
# of it printed to PDF, with the peak memory of the process.
orvalin_bench(report_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp DEPS controller_printouts)
