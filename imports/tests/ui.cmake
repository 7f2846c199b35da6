suite_add_test(tst_importui GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_importui.cpp
  LIBS imports_ui imports_solution core_base core_text)
