# Whole-process figures: one fresh process opens one log and paints its chart once, as a user
# meets it (cold memory, nothing reused from an earlier run).
if(TARGET viewer)
  orvalin_bench(first_run_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/first_run_bench.cpp
                DEPS viewer platform_display orvalin_assets logwriter)
endif()

# Start to the mapped main window of the real program (an X display is needed to run it).
find_package(X11)
if(TARGET orvalin AND X11_FOUND)
  add_executable(start_to_window ${CMAKE_CURRENT_LIST_DIR}/start_to_window.cpp)
  target_link_libraries(start_to_window PRIVATE X11::X11)
  # The Release run of the tests runs it once, bounded, on an X server and in a HOME of its own,
  # so that a program it no longer finds its way in fails instead of hanging.
  if(ORVALIN_TESTS)
    add_test(NAME StartToWindow.FindsThePaintedMainWindow
             COMMAND sh -c [==[h=$(mktemp -d) && HOME=$h XDG_RUNTIME_DIR=$h "$0" "$1" "$2" 30; s=$?; rm -rf "$h"; exit $s]==]
                     ${PROJECT_SOURCE_DIR}/tools/with-xvfb.sh $<TARGET_FILE:start_to_window> $<TARGET_FILE:orvalin>)
    set_tests_properties(StartToWindow.FindsThePaintedMainWindow PROPERTIES TIMEOUT 60)
    set_property(TEST StartToWindow.FindsThePaintedMainWindow APPEND PROPERTY ENVIRONMENT ${ORVALIN_TEST_ENVIRONMENT})
  endif()
  # The program at rest: wakeups, processor share and resident size of the real program left
  # alone (an X display is needed to run it).
  add_executable(idle_process ${CMAKE_CURRENT_LIST_DIR}/idle_process.cpp)
  pkg_check_modules(ORVALIN_XTST REQUIRED IMPORTED_TARGET xtst)
  target_link_libraries(idle_process PRIVATE X11::X11 PkgConfig::ORVALIN_XTST)
endif()

# From the Return in the open dialog to the painted chart, watched from a second X client through
# the DAMAGE extension (an X display is needed to run it).
if(TARGET orvalin AND X11_FOUND AND X11_XTest_FOUND)
  add_executable(open_dialog_to_chart ${CMAKE_CURRENT_LIST_DIR}/open_dialog_to_chart.cpp)
  target_link_libraries(open_dialog_to_chart PRIVATE X11::X11 X11::Xtst)
endif()
