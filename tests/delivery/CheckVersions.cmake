# The checked-in files that carry the project's version because their tools
# read no CMake (the Python package's constants, from which its metadata and
# __version__ come, written by its generator) state the version of
# project(VERSION). Run with -DVERSION=<version> -DSOURCE=<source folder>.
set(statements
  "bindings/python/src/qxhalvek/constants.py|^VERSION = '([^']*)'")
foreach(statement IN LISTS statements)
  string(REPLACE "|" ";" parts "${statement}")
  list(GET parts 0 file)
  list(GET parts 1 pattern)
  if(NOT EXISTS ${SOURCE}/${file})
    continue()
  endif()
  file(STRINGS ${SOURCE}/${file} lines REGEX "${pattern}")
  if(NOT lines MATCHES "${pattern}")
    message(FATAL_ERROR "${file} states no version")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${file} states version ${CMAKE_MATCH_1}, the project ${VERSION}")
  endif()
  message(STATUS "${file}: ${CMAKE_MATCH_1}")
endforeach()
