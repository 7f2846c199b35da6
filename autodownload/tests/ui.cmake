suite_add_test(tst_pushrunui GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pushrunui.cpp
  LIBS autodownload_ui core_base)
suite_add_test(tst_pushrunsetting GUI FTP SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pushrunsetting.cpp
  LIBS autodownload_ui imports_solution servers_shell core_base)
