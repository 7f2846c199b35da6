# The recognition text's readers and writer, and the records' storage on the test database.
suite_add_test(tst_recognitiontext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recognitiontext.cpp
  LIBS smartscale_data core_text)
suite_add_test(tst_recognitionstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recognitionstore.cpp
  LIBS smartscale_data core_dm core_base DB)
# The picture files of the smart scales: send wording, photo names, the library index; and the
# photo folders' PLUs and auto-match on the test database.
suite_add_test(tst_pictureexchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pictureexchange.cpp
  LIBS smartscale_data layouts_data)
suite_add_test(tst_photostore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_photostore.cpp
  LIBS smartscale_data core_dm core_base DB)
