# The interactive frontends: the terminal (always) and the SDL2 window (when SDL2 is there),
# their install-time files (man page, desktop entry, icons) and their tests. Included by the
# top-level CMakeLists.txt.

set(ZURG_FE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The terminal's pieces. Its capabilities come from terminfo: ncurses' low-level library (tinfo),
# Debian's libncurses-dev.
find_path(ZURG_TERM_H term.h PATH_SUFFIXES ncurses)
find_library(ZURG_TINFO NAMES tinfo ncurses)
if(NOT ZURG_TERM_H OR NOT ZURG_TINFO)
  message(FATAL_ERROR "the terminal frontend needs ncurses' terminfo library and term.h (Debian: libncurses-dev)")
endif()
add_library(zurg_terminal STATIC
  ${ZURG_FE_DIR}/terminal/caps.cpp
  ${ZURG_FE_DIR}/terminal/terminfo.cpp
  ${ZURG_FE_DIR}/terminal/cells.cpp
  ${ZURG_FE_DIR}/terminal/input.cpp)
target_include_directories(zurg_terminal PRIVATE ${ZURG_TERM_H})
target_link_libraries(zurg_terminal PUBLIC zurg_frontend_common zurg_warnings ${ZURG_TINFO})
list(APPEND ZURG_FRONTEND_SOURCES ${ZURG_FE_DIR}/terminal/terminal.cpp)
list(APPEND ZURG_FRONTEND_LIBS zurg_terminal)

find_package(SDL2 CONFIG QUIET)
if(SDL2_FOUND AND TARGET SDL2::SDL2)
  set(ZURG_HAVE_WINDOW ON)
  # SDL2's headers only: the library itself is loaded when a window opens (window/sdl_api.h).
  add_library(zurg_window STATIC
    ${ZURG_FE_DIR}/window/keymap.cpp
    ${ZURG_FE_DIR}/window/icon.cpp
    ${ZURG_FE_DIR}/window/sdl_api.cpp
    ${ZURG_FE_DIR}/window/presenter.cpp
    ${ZURG_FE_DIR}/window/bell.cpp
    ${ZURG_FE_DIR}/window/host.cpp
    ${ZURG_FE_DIR}/window/screen_copy.cpp)
  target_include_directories(zurg_window PUBLIC $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(zurg_window PUBLIC zurg_frontend_common zurg_launch ${CMAKE_DL_LIBS})
  list(APPEND ZURG_FRONTEND_SOURCES ${ZURG_FE_DIR}/window/window.cpp)
  list(APPEND ZURG_FRONTEND_LIBS zurg_window)
  message(STATUS "zurg: building the window frontend with SDL2 ${SDL2_VERSION}")
else()
  set(ZURG_HAVE_WINDOW OFF)
  list(APPEND ZURG_FRONTEND_SOURCES ${ZURG_FE_DIR}/window/no_window.cpp)
  message(STATUS "zurg: SDL2 not found, building without the window frontend")
endif()

# ---- Install-time files ---------------------------------------------------------------------
# The icon is the program's own logo, as the machine draws it on the menu screen.
add_executable(zurg_make_icon ${ZURG_FE_DIR}/window/make_icon.cpp ${ZURG_FE_DIR}/window/icon.cpp)
target_link_libraries(zurg_make_icon PRIVATE zurg_launch zurg_hostio zurg_warnings PNG::PNG)
set(ZURG_ICON_SIZES 16 24 32 48 64 128 256)
set(ZURG_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/icons)
set(ZURG_ICON_FILES "")
foreach(size ${ZURG_ICON_SIZES})
  list(APPEND ZURG_ICON_FILES ${ZURG_ICON_DIR}/zurg-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ZURG_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZURG_ICON_DIR}
  COMMAND zurg_make_icon ${ZURG_ICON_DIR} ${ZURG_ICON_SIZES}
  DEPENDS zurg_make_icon
  COMMENT "Drawing the icons from the logo")
add_custom_target(zurg_icons ALL DEPENDS ${ZURG_ICON_FILES})

# The man page carries the version and the date from cmake/version.cmake.
set(ZURG_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/generated/zurg.6)
configure_file(${ZURG_FE_DIR}/zurg.6.in ${ZURG_MAN_PAGE} @ONLY)
include(GNUInstallDirs)
install(FILES ${ZURG_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ZURG_FE_DIR}/window/zurg.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${ZURG_ICON_SIZES})
  install(FILES ${ZURG_ICON_DIR}/zurg-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zurg.png)
endforeach()
# Their tests (frontends/tests/) are added with the others, by cmake/tests.cmake.
