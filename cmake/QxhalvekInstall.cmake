# What `cmake --install` puts under the prefix (GNUInstallDirs), in four
# components, each of which is one Debian package:
#   library      the shared library (libqxhalvek3); on Windows the DLL
#   development  the header, the library's link name or import libraries,
#                qxhalvek.pc and the CMake package qxhalvek::qxhalvek
#                (libqxhalvek-dev)
#   monitor      halvekmon, its man page, the README and the monitoring
#                examples; on Linux the systemd unit and its settings file
#                (qxhalvek)
#   debug        the debug information of the library and of halvekmon
#                (qxhalvek-dbg)
# No stand-in of the simulator is ever installed.
include(CMakePackageConfigHelpers)

set(QXHALVEK_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxhalvek)
set(QXHALVEK_DEBUG_DIR ${PROJECT_BINARY_DIR}/debug)
# Where the debug files go under the prefix: on Linux the build-ID tree
# that debuggers search (/usr/lib/debug/.build-id/ from the package); on
# Windows .debug/ beside the binaries, which the binaries' debuglinks find.
if(WIN32)
  set(QXHALVEK_DEBUG_INSTALL_DIR ${CMAKE_INSTALL_BINDIR}/.debug)
else()
  set(QXHALVEK_DEBUG_INSTALL_DIR lib/debug)
endif()

# The install script's helpers for what depends on the install's prefix.
set(QXHALVEK_INSTALL_TIME ${PROJECT_BINARY_DIR}/generated/QxhalvekInstallTime.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/QxhalvekInstallTime.cmake.in ${QXHALVEK_INSTALL_TIME} @ONLY)

# qxhalvek_install_stripped(<target> <destination> <component>)
#   Strips <target>, which an install() above puts into <destination> in
#   <component>, of its debug information. That is kept in a file of its own
#   under <build>/debug/, made after every link (QxhalvekDebugFile.cmake);
#   the installed binary names it by a debuglink, and the "debug" component
#   installs it.
add_custom_target(qxhalvek_debug_files ALL)
function(qxhalvek_install_stripped target destination component)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,--build-id=sha1)
    set(readelf -DREADELF=${CMAKE_READELF})
  endif()
  set(stamp ${QXHALVEK_DEBUG_DIR}/${target}.debug.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DDEBUG_DIR=${QXHALVEK_DEBUG_DIR}
            -DOBJCOPY=${CMAKE_OBJCOPY} ${readelf} -P ${PROJECT_SOURCE_DIR}/cmake/QxhalvekDebugFile.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/QxhalvekDebugFile.cmake
    COMMENT "Debug information of ${target} in a file of its own"
    VERBATIM)
  add_custom_target(${target}_debug_file DEPENDS ${stamp})
  add_dependencies(qxhalvek_debug_files ${target}_debug_file)
  set(name $<TARGET_FILE_NAME:${target}>)
  install(CODE "
    include(\"${QXHALVEK_INSTALL_TIME}\")
    qxhalvek_debug_path(\"${name}\" debug_file)
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
                            \"--add-gnu-debuglink=${QXHALVEK_DEBUG_DIR}/\${debug_file}\" \"\${installed}\"
                    RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"cannot strip \${installed}\")
    endif()" COMPONENT ${component})
  install(CODE "
    include(\"${QXHALVEK_INSTALL_TIME}\")
    qxhalvek_debug_path(\"${name}\" debug_file)
    get_filename_component(folder \"${QXHALVEK_DEBUG_INSTALL_DIR}/\${debug_file}\" DIRECTORY)
    file(INSTALL \"${QXHALVEK_DEBUG_DIR}/\${debug_file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${folder}\"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)" COMPONENT debug)
endfunction()

# The library, its header, its link name and, on Windows, the MinGW import
# library.
install(TARGETS qxhalvek EXPORT qxhalvekTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  qxhalvek_install_stripped(qxhalvek ${CMAKE_INSTALL_BINDIR} library)
else()
  qxhalvek_install_stripped(qxhalvek ${CMAKE_INSTALL_LIBDIR} library)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
        FILES_MATCHING PATTERN "*.h")

# The MSVC-format import library, made from the export list itself.
if(WIN32)
  find_program(QXHALVEK_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
  set(QXHALVEK_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/lib/qxhalvek.lib)
  add_custom_command(OUTPUT ${QXHALVEK_MSVC_IMPORT_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
    COMMAND ${QXHALVEK_DLLTOOL} -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/source/qxhalvek.def -D qxhalvek.dll
            -l ${QXHALVEK_MSVC_IMPORT_LIBRARY}
    DEPENDS ${PROJECT_SOURCE_DIR}/source/qxhalvek.def
    COMMENT "MSVC import library qxhalvek.lib"
    VERBATIM)
  add_custom_target(qxhalvek_msvc_import_library ALL DEPENDS ${QXHALVEK_MSVC_IMPORT_LIBRARY})
  install(FILES ${QXHALVEK_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# halvekmon finds the library relative to itself, wherever the prefix is.
file(RELATIVE_PATH QXHALVEK_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
if(NOT WIN32)
  set_target_properties(halvekmon PROPERTIES INSTALL_RPATH "$ORIGIN/${QXHALVEK_BIN_TO_LIB}")
endif()
install(TARGETS halvekmon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT monitor)
qxhalvek_install_stripped(halvekmon ${CMAKE_INSTALL_BINDIR} monitor)
# The man page, compressed as man and Debian expect it (no time stamp, so the
# same page gives the same file), where there is a man.
set(QXHALVEK_MAN_PAGE ${PROJECT_SOURCE_DIR}/tools/halvekmon/halvekmon.1)
if(EXISTS ${QXHALVEK_MAN_PAGE} AND NOT WIN32)
  set(compressed ${PROJECT_BINARY_DIR}/generated/man/halvekmon.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${QXHALVEK_MAN_PAGE} ${PROJECT_BINARY_DIR}/generated/man/halvekmon.1
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/generated/man/halvekmon.1
    DEPENDS ${QXHALVEK_MAN_PAGE}
    VERBATIM)
  add_custom_target(halvekmon_man_page ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT monitor)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT monitor)
# The Prometheus alert rules with their unit tests, as examples to copy from.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/prometheus/halvek-alerts.yml
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/halvek-alerts.test.yml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT monitor)
# The lab example: Prometheus finding the exporters through a targets folder,
# and Alertmanager's routes and inhibitions.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/lab/prometheus.yml ${PROJECT_SOURCE_DIR}/contrib/lab/alertmanager.yml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/lab COMPONENT monitor)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/contrib/lab/halvek-targets
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/lab COMPONENT monitor)
# On Linux the systemd unit, in the prefix's unit folder (lib/systemd/system,
# which systemd searches under /usr and /usr/local), and its settings file,
# default/halvekmon in the settings folder; both name the install's own
# paths. The unit is not enabled.
if(NOT WIN32)
  install(CODE "
    include(\"${QXHALVEK_INSTALL_TIME}\")
    set(QXHALVEK_HALVEKMON \"\${QXHALVEK_BINDIR}/halvekmon\")
    set(QXHALVEK_SETTINGS \"\${QXHALVEK_SYSCONFDIR}/default/halvekmon\")
    qxhalvek_install_configured(\"${PROJECT_SOURCE_DIR}/contrib/systemd/halvekmon.service.in\"
                                \"\${QXHALVEK_PREFIX}/lib/systemd/system\")
    file(INSTALL \"${PROJECT_SOURCE_DIR}/contrib/default/halvekmon\" DESTINATION \"\${QXHALVEK_SYSCONFDIR}/default\"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)"
    COMPONENT monitor)
endif()

# pkg-config. On Linux its prefix is the install's own, written when the
# install runs. The Windows ZIP is unpacked anywhere, so there the prefix is
# found from the file's own place.
if(WIN32)
  file(RELATIVE_PATH QXHALVEK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" QXHALVEK_PC_TO_PREFIX "${QXHALVEK_PC_TO_PREFIX}")
  set(QXHALVEK_PC_PREFIX "\${pcfiledir}/${QXHALVEK_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qxhalvek.pc.in ${PROJECT_BINARY_DIR}/generated/qxhalvek.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/generated/qxhalvek.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
else()
  install(CODE "
    include(\"${QXHALVEK_INSTALL_TIME}\")
    set(QXHALVEK_PC_PREFIX \"\${QXHALVEK_PREFIX}\")
    qxhalvek_install_configured(\"${PROJECT_SOURCE_DIR}/cmake/qxhalvek.pc.in\"
                                \"\${QXHALVEK_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")"
    COMPONENT development)
endif()

# The CMake package: find_package(qxhalvek 3.2 CONFIG), any 3.x from 3.2 on.
install(EXPORT qxhalvekTargets NAMESPACE qxhalvek:: DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qxhalvekConfig.cmake.in
  ${PROJECT_BINARY_DIR}/generated/qxhalvekConfig.cmake INSTALL_DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/qxhalvekConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/qxhalvekConfig.cmake
              ${PROJECT_BINARY_DIR}/generated/qxhalvekConfigVersion.cmake
        DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR} COMPONENT development)
