# Standard PLU text files against the test database: export, import, bad lines, replace.
suite_add_test(tst_pluimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pluimport.cpp
  LIBS products_data core_text DB)
