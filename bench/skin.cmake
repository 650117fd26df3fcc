# Skin engine: loading the program's packed skin and painting sections; skinned frames; skinned
# controls and the message box.
orvalin_bench(skin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/skin_provider_bench.cpp
              ${CMAKE_CURRENT_LIST_DIR}/skin_controls_bench.cpp
              DEPS skin_core skin_forms skin_provider skin_controls platform_display platform_controls
                   program_windows orvalin_assets)
# The running program's windows bring the skinned controls' headers, whose names meet the skinned
# menus' in one unit.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/skin_provider_bench.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_compile_definitions(skin_bench PRIVATE ORVALIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
