suite_add_test(tst_frmpludept SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpludept.cpp
  LIBS products_ui GUI DB)
