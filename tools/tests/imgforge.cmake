suite_add_test(tst_imgforge GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imgforge.cpp
  LIBS tools_imgforgeui)
