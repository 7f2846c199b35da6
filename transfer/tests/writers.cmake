suite_add_test(tst_writers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writers.cpp LIBS transfer_data)
