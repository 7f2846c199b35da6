suite_add_test(tst_pushrunschedule SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pushrunschedule.cpp
  LIBS autodownload_run core_base)
suite_add_test(tst_pushrun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pushrun.cpp
  LIBS autodownload_run transfer_link transfer_sim core_base core_text DB FTP NET TIMEOUT 240)
