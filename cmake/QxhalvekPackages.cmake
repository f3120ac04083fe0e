# `cpack` in a build folder. On Linux one Debian package for each install
# component, as Debian packages a library:
#   libqxhalvek3     the library, named by its SONAME libqxhalvek.so.3
#   libqxhalvek-dev  header, link name, pkg-config file and CMake package
#   qxhalvek         halvekmon, its man page, the systemd unit and its
#                    settings file /etc/default/halvekmon, README, examples
#   qxhalvek-dbg     the debug information, in /usr/lib/debug/.build-id/
# On Windows the ZIP qxhalvek-<version>-win64 (stripped DLL with its version
# resource, halvekmon.exe with its own, header, MinGW and MSVC import
# libraries, README, licence) and the ZIP of the debug information, both
# unpacking into the one folder qxhalvek-<version>-win64/. Every name and
# version comes from project().
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qxhalvek developers")
set(CPACK_PACKAGE_CONTACT "qxhalvek developers <qxhalvek@example.org>")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES OFF)  # the install strips, and keeps a debuglink
set(CPACK_COMPONENTS_ALL library development monitor debug)
set(QXHALVEK_LICENCE ${PROJECT_SOURCE_DIR}/packaging/LICENSE.txt)

# Each package's description: its summary line, then lines short enough for
# a package's description.
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "hardware health of PXI and PXI Express test systems
The qxhalvek library reads the voltage rails, temperatures, fans, processor,
memory and identity of a PXI or PXI Express controller, chassis and chassis
monitor module, through the vendor libraries installed on the system.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "hardware health of PXI and PXI Express test systems - development files
The header, the link name, the pkg-config file and the CMake package
(qxhalvek::qxhalvek) for programs that use the qxhalvek library, which reads
the health of PXI and PXI Express controllers, chassis and monitor modules.")
set(CPACK_COMPONENT_MONITOR_DESCRIPTION
    "halvekmon, monitor of PXI and PXI Express hardware health
halvekmon shows the voltage rails, temperatures, fans, processor, memory and
identity of a PXI or PXI Express system, read through the qxhalvek library,
and serves them to monitoring systems: as a Prometheus exporter (with a
systemd unit, not enabled), a monitoring plugin or a textfile writer.")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION
    "debug information of the qxhalvek library and of halvekmon
The separate debug files of the qxhalvek library and of halvekmon, found by
their build IDs.")

if(WIN32)
  # One ZIP of everything but the debug information, and one of that; both
  # unpack into the same folder, where each .debug/ lands beside its binary.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  foreach(component IN ITEMS library development monitor)
    string(TOUPPER ${component} component)
    set(CPACK_COMPONENT_${component}_GROUP qxhalvek)
  endforeach()
  set(CPACK_COMPONENT_DEBUG_GROUP debug)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_QXHALVEK_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
  install(FILES ${QXHALVEK_LICENCE} DESTINATION . COMPONENT library)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  # The install then runs with the prefix /usr itself (under a staging
  # DESTDIR), which the files that name their paths are written with.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(version "(= ${PROJECT_VERSION})")
  set(library_package lib${PROJECT_NAME}${PROJECT_VERSION_MAJOR})

  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${library_package})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME lib${PROJECT_NAME}-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${library_package} ${version}")
  set(CPACK_DEBIAN_MONITOR_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_DEBIAN_MONITOR_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME ${PROJECT_NAME}-dbg)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${library_package} ${version}, ${PROJECT_NAME} ${version}")
  # halvekmon's dependency on the library, which is in another package:
  # dpkg-shlibdeps finds the library in the build and gives the other
  # dependencies; the library's own package is named here, as its shlibs
  # entry would name it.
  set(CPACK_DEBIAN_MONITOR_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${QXHALVEK_BIN_DIR})

  # The library's shlibs entry, and the loader cache refreshed by the ldconfig
  # trigger (cpack adds maintainer scripts that call ldconfig as well).
  set(debian ${PROJECT_BINARY_DIR}/generated/debian)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/shlibs.in ${debian}/shlibs @ONLY)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${debian}/shlibs ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
  # /etc/default/halvekmon is the administrator's: an upgrade keeps their
  # changes.
  set(CPACK_DEBIAN_MONITOR_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)

  # What Debian asks of every package: its copyright and its changelog,
  # compressed without a time stamp, in its own documentation folder.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${debian}/changelog @ONLY)
  execute_process(COMMAND gzip -9nc ${debian}/changelog OUTPUT_FILE ${debian}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  # The copyright file carries the licence text, each line indented by one
  # space and an empty line written " .".
  file(READ ${QXHALVEK_LICENCE} QXHALVEK_LICENCE_TEXT)
  string(STRIP "${QXHALVEK_LICENCE_TEXT}" QXHALVEK_LICENCE_TEXT)
  string(REPLACE "\n\n" "\n.\n" QXHALVEK_LICENCE_TEXT "${QXHALVEK_LICENCE_TEXT}")
  string(REPLACE "\n" "\n " QXHALVEK_LICENCE_TEXT " ${QXHALVEK_LICENCE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${debian}/copyright @ONLY)
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} component_variable)
    install(FILES ${debian}/copyright ${debian}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${component_variable}_PACKAGE_NAME}
            COMPONENT ${component})
  endforeach()
endif()

include(CPack)
