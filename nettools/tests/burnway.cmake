suite_add_test(tst_frmburnway GUI NET TIMEOUT 240
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmburnway.cpp
  LIBS nettools_ui transfer_sim)
