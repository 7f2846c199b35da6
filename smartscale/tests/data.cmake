# The recognition text's readers and writer, and the records' storage on the test database.
suite_add_test(tst_recognitiontext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recognitiontext.cpp
  LIBS smartscale_data core_text)
suite_add_test(tst_recognitionstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recognitionstore.cpp
  LIBS smartscale_data core_dm core_base DB)
