suite_add_test(tst_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frame.cpp LIBS transfer_frame)
