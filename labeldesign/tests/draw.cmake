suite_add_test(tst_labeldraw SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labeldraw.cpp
  LIBS labeldesign_model GUI)
