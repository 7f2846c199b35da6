suite_add_test(tst_merchdesk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_merchdesk.cpp LIBS core_base GUI)
add_dependencies(tst_merchdesk Merchdesk)
