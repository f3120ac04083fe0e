# `cpack` in a build folder: on Linux the Debian packages qxhalvek (library,
# header, pkg-config and CMake files, halvekmon, man page) and qxhalvek-dbg
# (their debug information); on Windows the ZIP qxhalvek-<version>-win64
# (stripped DLL with its version resource, halvekmon.exe, header, MinGW and
# MSVC import libraries, README) and the ZIP of the debug information. Every
# name and version comes from project().
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qxhalvek developers")
set(CPACK_PACKAGE_CONTACT "qxhalvek developers <qxhalvek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hardware health of PXI and PXI Express test systems")
# The long descriptions, in lines short enough for a package's description;
# the summary goes before them.
set(CPACK_COMPONENT_QXHALVEK_DESCRIPTION
    "The qxhalvek library reads the voltage rails, temperatures, fans, processor,
memory and identity of a PXI or PXI Express controller, chassis and chassis
monitor module, through the vendor libraries installed on the system.
halvekmon shows them, and serves them to monitoring systems.")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION
    "The debug information of the qxhalvek library and of halvekmon, in the
separate files that their debuglinks name.")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES OFF)  # the install strips, and keeps a debuglink
set(CPACK_COMPONENTS_ALL qxhalvek debug)
set(CPACK_COMPONENT_QXHALVEK_DISPLAY_NAME "qxhalvek")
set(CPACK_COMPONENT_DEBUG_DISPLAY_NAME "qxhalvek debug information")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_QXHALVEK_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64-debug)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_QXHALVEK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_DEBIAN_QXHALVEK_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME ${PROJECT_NAME}-dbg)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${PROJECT_NAME} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The library's shlibs entry, and the loader cache refreshed by the ldconfig
  # trigger rather than by maintainer scripts.
  set(debian ${PROJECT_BINARY_DIR}/generated/debian)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/shlibs.in ${debian}/shlibs @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/triggers ${debian}/triggers COPYONLY)
  set(CPACK_DEBIAN_QXHALVEK_PACKAGE_CONTROL_EXTRA ${debian}/shlibs ${debian}/triggers)

  # What Debian asks of every package: its copyright and its changelog,
  # compressed without a time stamp, in its documentation folder.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${debian}/changelog @ONLY)
  execute_process(COMMAND gzip -9nc ${debian}/changelog OUTPUT_FILE ${debian}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                ${debian}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT qxhalvek)
endif()

include(CPack)
