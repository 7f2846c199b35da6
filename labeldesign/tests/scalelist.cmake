suite_add_test(tst_labelscalelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelscalelist.cpp
  LIBS labeldesign_link)
