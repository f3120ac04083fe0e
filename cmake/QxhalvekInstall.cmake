# What `cmake --install` puts under the prefix (GNUInstallDirs): the public
# header(s), the library, qxhalvek.pc, the CMake package (qxhalvek::qxhalvek),
# halvekmon, its man page, the README and the monitoring examples of
# contrib/, all in the component "qxhalvek"; the shipped binaries' debug information in the component "debug". No
# stand-in of the simulator is ever installed.
include(CMakePackageConfigHelpers)

set(QXHALVEK_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxhalvek)
set(QXHALVEK_DEBUG_DIR ${PROJECT_BINARY_DIR}/debug)

# qxhalvek_install_stripped(<target> <destination>)
#   Installs <target> stripped of its debug information, which is kept in a
#   file of its own: <build>/debug/<file>.debug, made after every link. The
#   installed binary names that file by a debuglink, and the "debug" component
#   installs it into .debug/ beside the binary, where debuggers look.
add_custom_target(qxhalvek_debug_files ALL)
function(qxhalvek_install_stripped target destination)
  set(debug_file ${QXHALVEK_DEBUG_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(OUTPUT ${QXHALVEK_DEBUG_DIR}/${target}.debug.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QXHALVEK_DEBUG_DIR}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${QXHALVEK_DEBUG_DIR}/${target}.debug.stamp
    DEPENDS ${target}
    COMMENT "Debug information of ${target} in a file of its own"
    VERBATIM)
  add_custom_target(${target}_debug_file DEPENDS ${QXHALVEK_DEBUG_DIR}/${target}.debug.stamp)
  add_dependencies(qxhalvek_debug_files ${target}_debug_file)
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
                            \"--add-gnu-debuglink=${debug_file}\" \"\${installed}\" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"cannot strip \${installed}\")
    endif()" COMPONENT qxhalvek)
  install(FILES ${debug_file} DESTINATION ${destination}/.debug COMPONENT debug)
endfunction()

# The library, its header(s) and, on Windows, the MinGW import library.
install(TARGETS qxhalvek EXPORT qxhalvekTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT qxhalvek
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qxhalvek NAMELINK_COMPONENT qxhalvek
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qxhalvek
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  qxhalvek_install_stripped(qxhalvek ${CMAKE_INSTALL_BINDIR})
else()
  qxhalvek_install_stripped(qxhalvek ${CMAKE_INSTALL_LIBDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT qxhalvek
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
  install(FILES ${QXHALVEK_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qxhalvek)
endif()

# halvekmon finds the library relative to itself, wherever the prefix is.
file(RELATIVE_PATH QXHALVEK_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
if(NOT WIN32)
  set_target_properties(halvekmon PROPERTIES INSTALL_RPATH "$ORIGIN/${QXHALVEK_BIN_TO_LIB}")
endif()
install(TARGETS halvekmon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT qxhalvek)
qxhalvek_install_stripped(halvekmon ${CMAKE_INSTALL_BINDIR})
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
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT qxhalvek)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT qxhalvek)
# The monitoring files, as examples to copy from rather than active
# configuration: the Prometheus alert rules with their unit tests everywhere,
# the systemd unit on Linux (copied to /etc/systemd/system by whoever wants
# it, so the package needs no maintainer scripts).
set(QXHALVEK_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/prometheus/halvek-alerts.yml
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/halvek-alerts.test.yml
        DESTINATION ${QXHALVEK_EXAMPLES_DIR} COMPONENT qxhalvek)
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/contrib/systemd/halvekmon.service
          DESTINATION ${QXHALVEK_EXAMPLES_DIR} COMPONENT qxhalvek)
endif()

# pkg-config: the prefix is found from the .pc file's own place, so that the
# file holds for any prefix the install is given.
file(RELATIVE_PATH QXHALVEK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QXHALVEK_PC_TO_PREFIX "${QXHALVEK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qxhalvek.pc.in ${PROJECT_BINARY_DIR}/generated/qxhalvek.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/qxhalvek.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT qxhalvek)

# The CMake package: find_package(qxhalvek 3.2 CONFIG), any 3.x from 3.2 on.
install(EXPORT qxhalvekTargets NAMESPACE qxhalvek:: DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR}
        COMPONENT qxhalvek)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qxhalvekConfig.cmake.in
  ${PROJECT_BINARY_DIR}/generated/qxhalvekConfig.cmake INSTALL_DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/qxhalvekConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/qxhalvekConfig.cmake
              ${PROJECT_BINARY_DIR}/generated/qxhalvekConfigVersion.cmake
        DESTINATION ${QXHALVEK_CMAKE_PACKAGE_DIR} COMPONENT qxhalvek)
