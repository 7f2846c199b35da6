suite_add_test(tst_labelconvert SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelconvert.cpp
  LIBS labeldesign_convert)
