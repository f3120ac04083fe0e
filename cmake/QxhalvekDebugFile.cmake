# Keeps the debug information of a binary just linked in a file of its own,
# under DEBUG_DIR, and writes that file's path (relative to DEBUG_DIR) into
# DEBUG_DIR/<binary's name>.debug-path for the install to read.
#
# With READELF (ELF binaries), the file is named by the binary's build ID,
# .build-id/<first two hex digits>/<the rest>.debug, where debuggers look
# for it under /usr/lib/debug; the file of the binary's previous link is
# removed. Without (Windows), it is <binary's name>.debug, installed into
# .debug/ beside the binary.
#
# cmake -DBINARY=<file> -DDEBUG_DIR=<folder> -DOBJCOPY=<objcopy> [-DREADELF=<readelf>] -P QxhalvekDebugFile.cmake
get_filename_component(name "${BINARY}" NAME)
set(path_file "${DEBUG_DIR}/${name}.debug-path")

if(READELF)
  execute_process(COMMAND "${READELF}" -n "${BINARY}" OUTPUT_VARIABLE notes RESULT_VARIABLE read COMMAND_ECHO NONE)
  if(NOT read EQUAL 0 OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${BINARY} has no build ID (link it with --build-id)")
  endif()
  set(relative ".build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  if(EXISTS "${path_file}")
    file(READ "${path_file}" previous)
    if(NOT previous STREQUAL relative)
      file(REMOVE "${DEBUG_DIR}/${previous}")
    endif()
  endif()
  file(REMOVE "${DEBUG_DIR}/${name}.debug")  # named as builds before build IDs named it
else()
  set(relative "${name}.debug")
endif()

get_filename_component(folder "${DEBUG_DIR}/${relative}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${BINARY}" "${DEBUG_DIR}/${relative}" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${path_file}" "${relative}")
