# Installs the build into a scratch prefix and checks that the program,
# volute-sim, the desktop entry, the icons, the design files' MIME type and the
# metainfo are in place.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_layout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}\n${errors}")
endif()

include(GNUInstallDirs)
set(expected
  "${CMAKE_INSTALL_BINDIR}/Volute"
  "${CMAKE_INSTALL_BINDIR}/volute-sim"
  "${CMAKE_INSTALL_DATADIR}/applications/io.github.volute.Volute.desktop"
  "${CMAKE_INSTALL_DATADIR}/metainfo/io.github.volute.Volute.metainfo.xml"
  "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/volute.svg"
  "${CMAKE_INSTALL_DATADIR}/mime/packages/io.github.volute.Volute.xml")
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/volute.png")
endforeach()

set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND missing "\n  ${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed under ${PREFIX}:${missing}")
endif()
