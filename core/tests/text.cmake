suite_add_test(tst_gbk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gbk.cpp LIBS core_text)
