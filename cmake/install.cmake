# What `cmake --install` puts on a machine: the program, its desktop entry with the icon in the
# sizes a desktop's icon theme looks for, and the udev rule that lets the user at the seat open
# the controllers. Nothing else: the libraries, tools and tests stay in the build.
include(GNUInstallDirs)

set(ORVALIN_ICON_SIZES 16 24 32 48 64 128 256)
set(_icon_dir ${PROJECT_BINARY_DIR}/desktop_icons)
set(_icons)
foreach(size IN LISTS ORVALIN_ICON_SIZES)
  list(APPEND _icons ${_icon_dir}/orvalin-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
  COMMAND icongen ${_icon_dir} ${ORVALIN_ICON_SIZES}
  DEPENDS icongen
  COMMENT "Drawing the desktop icons")
add_custom_target(desktop_icons ALL DEPENDS ${_icons})

install(TARGETS orvalin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/orvalin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS ORVALIN_ICON_SIZES)
  install(FILES ${_icon_dir}/orvalin-${size}.png RENAME orvalin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# udev reads its rules from lib/udev/rules.d under /usr (or /etc/udev/rules.d), whatever the prefix
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/70-orvalin.rules DESTINATION lib/udev/rules.d)
