suite_add_test(tst_labeldm SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labeldm.cpp
  LIBS labeldesign_model core_text)
