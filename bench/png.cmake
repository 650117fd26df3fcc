# PNG codec against libpng: decoding and encoding full-HD chart-like and photo-like images.
find_package(PNG REQUIRED)
orvalin_bench(png_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_bench.cpp DEPS png PNG::PNG ZLIB::ZLIB)
