# The Debian package, made by CPack: `cmake --build build --target package` writes
# zurg_VERSION_amd64.deb in the build folder. Included by the top-level CMakeLists.txt, after the
# install rules of the binary, the frontends' files and zurg02.exe.
#
# What it adds to `cmake --install` (and so to the package): the licences as Debian's copyright
# file, the changelog made from NEWS.md, and the AppStream file. The package's binary is stripped
# of its symbols and notes and its man page compressed (packaging/staging.cmake); its dependencies
# are those of the shared libraries the binary links (dpkg-shlibdeps). SDL2 is loaded only when a
# window opens, so it is recommended, not required: without it zurg reads in the terminal and
# headless.

set(ZURG_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(ZURG_PACKAGE_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/package)
set(ZURG_MAINTAINER "the zurg developers <zurg@example.org>")
include(GNUInstallDirs)

# The copyright file: both licences in full, from the files at the top of the tree and content/.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ZURG_LICENSE_TEXT)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/content/LICENSE ZURG_CONTENT_LICENSE_TEXT)
string(STRIP "${ZURG_LICENSE_TEXT}" ZURG_LICENSE_TEXT)
string(STRIP "${ZURG_CONTENT_LICENSE_TEXT}" ZURG_CONTENT_LICENSE_TEXT)
configure_file(${ZURG_PACKAGING_DIR}/copyright.in ${ZURG_PACKAGE_OUT}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
                                                               ${CMAKE_CURRENT_SOURCE_DIR}/content/LICENSE)

# The changelog and the AppStream file, from NEWS.md each time it changes.
set(ZURG_METAINFO ${ZURG_PACKAGE_OUT}/org.example.zurg.metainfo.xml)
add_custom_command(
  OUTPUT ${ZURG_PACKAGE_OUT}/changelog.gz ${ZURG_METAINFO}
  COMMAND ${CMAKE_COMMAND} -DNEWS=${CMAKE_CURRENT_SOURCE_DIR}/NEWS.md -DVERSION=${ZURG_VERSION}
          -DDATE=${ZURG_DATE} -DMAINTAINER=${ZURG_MAINTAINER}
          -DMETAINFO_IN=${ZURG_PACKAGING_DIR}/zurg.metainfo.xml.in -DOUT=${ZURG_PACKAGE_OUT}
          -P ${ZURG_PACKAGING_DIR}/release_notes.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/NEWS.md ${ZURG_PACKAGING_DIR}/release_notes.cmake
          ${ZURG_PACKAGING_DIR}/zurg.metainfo.xml.in ${CMAKE_CURRENT_SOURCE_DIR}/cmake/version.cmake
  COMMENT "Writing the changelog and the AppStream file from NEWS.md"
  VERBATIM)
add_custom_target(zurg_release_notes ALL DEPENDS ${ZURG_PACKAGE_OUT}/changelog.gz ${ZURG_METAINFO})

install(FILES ${ZURG_PACKAGE_OUT}/copyright ${ZURG_PACKAGE_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zurg)
install(FILES ${ZURG_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# dpkg-shlibdeps (dpkg-dev) finds the dependencies, with `file` telling it which files are
# programs; without them CPack stops, so say at once what is missing.
find_program(ZURG_SHLIBDEPS dpkg-shlibdeps)
find_program(ZURG_FILE file)
if(NOT ZURG_SHLIBDEPS OR NOT ZURG_FILE)
  message(STATUS "zurg: the Debian package (not needed to read) needs dpkg-dev and file: `tools/setup package`")
endif()

# Hardened as Debian builds its own programs: checked buffer functions where optimising (not in
# the sanitizers' and fuzzers' builds, which check more), and a read-only table of the libraries'
# functions, bound at start. Every library of ours takes zurg_warnings' flags.
if(NOT ZURG_SANITIZE AND NOT ZURG_FUZZ)
  target_compile_definitions(zurg_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(zurg PRIVATE LINKER:-z,relro,-z,now)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zurg)
set(CPACK_PACKAGE_VERSION ${ZURG_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZURG_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for issue 2 of the ZuRG text magazine on a virtual PC")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${ZURG_PACKAGING_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${ZURG_PACKAGING_DIR}/staging.cmake)
set(CPACK_ZURG_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps those in /usr/games, which is not on every PATH (root's, for one).
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# With the tests: NEWS.md must name the version being built (a build of another version stops),
# and the AppStream file must pass appstreamcli where it is installed (tools/setup packages
# package); lintian checks the package itself in tools/check-package.
if(ZURG_BUILD_TESTS)
  add_test(NAME package.news_names_the_version
           COMMAND ${CMAKE_COMMAND} -DNEWS=${CMAKE_CURRENT_SOURCE_DIR}/NEWS.md -DVERSION=0.0.1 -DDATE=${ZURG_DATE}
                   -DMAINTAINER=${ZURG_MAINTAINER} -DMETAINFO_IN=${ZURG_PACKAGING_DIR}/zurg.metainfo.xml.in
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/package-test -P ${ZURG_PACKAGING_DIR}/release_notes.cmake)
  set_tests_properties(package.news_names_the_version PROPERTIES
                       PASS_REGULAR_EXPRESSION "the newest release is ${ZURG_VERSION} \\(${ZURG_DATE}\\), but")
  find_program(ZURG_APPSTREAMCLI appstreamcli)
  if(ZURG_APPSTREAMCLI)
    add_test(NAME package.appstream_file_is_valid COMMAND ${ZURG_APPSTREAMCLI} validate --no-net --pedantic ${ZURG_METAINFO})
  endif()
endif()
