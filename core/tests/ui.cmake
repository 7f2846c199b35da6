suite_add_test(tst_frmlogin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlogin.cpp LIBS core_ui GUI DB)
suite_add_test(tst_frmmain SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmmain.cpp LIBS core_ui GUI DB)
