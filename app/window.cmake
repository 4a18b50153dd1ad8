# The window: TForm1 and the application object in a library that both the
# program and its tests link, and the program itself.

add_library(volute_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.h
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.ui
  ${CMAKE_CURRENT_LIST_DIR}/application.h
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp)
set_target_properties(volute_window PROPERTIES AUTOUIC ON AUTOMOC ON)
target_include_directories(volute_window PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(volute_window PUBLIC volute_inputs volute_results volute_charts Qt6::Widgets)
target_compile_features(volute_window PUBLIC cxx_std_20)
volute_warnings(volute_window)

# The window's icon, compiled in (icons/make-icon.sh draws it).
qt_add_resources(volute_window volute_icons
  PREFIX /
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${CMAKE_CURRENT_LIST_DIR}/icons/volute.png)

# The file is named after the product, so that its title reads "Volute".
add_executable(Volute ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Volute PRIVATE volute_window)
volute_warnings(Volute)

# cmake --install puts in place the program, its desktop entry, its icon in
# the hicolor theme (scalable and the usual PNG sizes) and its AppStream
# metainfo, so that menus and software centres show it.
include(GNUInstallDirs)
install(TARGETS Volute RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.volute.Volute.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.volute.Volute.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/volute.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        FILES_MATCHING PATTERN "*.png")
