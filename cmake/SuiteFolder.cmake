# suite_add_subfolders(a b c ...): adds each tier sub-folder of a subsystem that has a
# CMakeLists.txt, then the subsystem's tests/ folder, whose *.cmake files each register one
# topic's tests (so that several tiers can add tests without sharing one file).
macro(suite_add_subfolders)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
  file(GLOB _suite_test_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  list(SORT _suite_test_parts)
  foreach(part ${_suite_test_parts})
    include(${part})
  endforeach()
endmacro()
