# Tests that need a variant build of a stand-in, or no stand-in at all, run
# from a folder of their own: the Windows loader looks for a DLL named without
# a path in the program's folder first; on Linux the folder is named in
# LD_LIBRARY_PATH. None of these tests has the simulator's own folder on its
# search path.
#
# qxhalvek_add_variant_tests(<program> VARIANT <variant> TESTS <test>...)
#   Copies <program> (and the shipped library, when it links it) into
#   ${QXHALVEK_SIM_DIR}/variants/<variant>/, beside the variant and copies of
#   every other stand-in, and registers each <test> (a GoogleTest filter, for
#   example Suite.Name) as a CTest test of its own, run from that folder.
#
# qxhalvek_add_variant_tests(<program> WITHOUT_SIMULATOR TESTS <test>...)
#   The same from ${QXHALVEK_SIM_DIR}/variants/no-simulator/, which holds no
#   stand-in at all: every vendor library is missing there.
function(qxhalvek_add_variant_tests program)
  cmake_parse_arguments(ARG "WITHOUT_SIMULATOR" "VARIANT" "TESTS" ${ARGN})
  if(ARG_WITHOUT_SIMULATOR)
    set(folder_name no-simulator)
    set(standins)
  elseif(ARG_VARIANT)
    set(folder_name ${ARG_VARIANT})
    get_property(variant_standin GLOBAL PROPERTY QXSIM_VARIANT_STANDIN_${ARG_VARIANT})
    if(NOT variant_standin)
      message(FATAL_ERROR "qxhalvek_add_variant_tests(${program}): no variant named '${ARG_VARIANT}'")
    endif()
    get_property(standins GLOBAL PROPERTY QXSIM_STANDINS)
    list(REMOVE_ITEM standins ${variant_standin})
  else()
    message(FATAL_ERROR "qxhalvek_add_variant_tests(${program}): VARIANT or WITHOUT_SIMULATOR is needed")
  endif()
  set(folder ${QXHALVEK_SIM_DIR}/variants/${folder_name})

  set(copies COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
             COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${program}> ${folder}/)
  foreach(standin IN LISTS standins)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${standin}> ${folder}/)
  endforeach()
  get_target_property(links ${program} LINK_LIBRARIES)
  if("qxhalvek" IN_LIST links)
    if(WIN32)
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qxhalvek> ${folder}/)
    else()
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qxhalvek>
                                 ${folder}/$<TARGET_SONAME_FILE_NAME:qxhalvek>)
    endif()
  endif()
  string(MAKE_C_IDENTIFIER "${program}_in_${folder_name}" copy_target)
  add_custom_target(${copy_target} ALL ${copies} VERBATIM)
  add_dependencies(${copy_target} ${program} qxhalvek_simulator)

  # The sanitizers' dlopen does not see the program's RUNPATH: name the folder.
  set(environment)
  if(NOT WIN32)
    set(environment ENVIRONMENT LD_LIBRARY_PATH=${folder})
  endif()
  foreach(test IN LISTS ARG_TESTS)
    add_test(NAME ${folder_name}/${test}
             COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${folder}/$<TARGET_FILE_NAME:${program}> --gtest_filter=${test}
             WORKING_DIRECTORY ${folder})
    # A filter that matches no test fails rather than passing unseen.
    set_tests_properties(${folder_name}/${test} PROPERTIES TIMEOUT 120 LABELS ${program} ${environment}
                         FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  endforeach()
endfunction()
