# suite_add_subfolders(a b c ...): adds each named tier sub-folder of a subsystem (a listed
# folder without a CMakeLists.txt is an error), then the subsystem's tests/ folder, whose *.cmake
# files each register one topic's tests (so that several tiers can add tests without sharing
# one file).
macro(suite_add_subfolders)
  foreach(sub ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${sub})
  endforeach()
  file(GLOB _suite_test_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  list(SORT _suite_test_parts)
  foreach(part ${_suite_test_parts})
    include(${part})
  endforeach()
endmacro()
