# The places that must state the project's version themselves, because their
# tools read no CMake (the Python package's metadata), state the version of
# project(VERSION). Run with -DVERSION=<version> -DSOURCE=<source folder>.
set(statements
  "bindings/python/pyproject.toml|^version = \"([^\"]*)\""
  "bindings/python/src/qxhalvek/__init__.py|^__version__ = \"([^\"]*)\"")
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
