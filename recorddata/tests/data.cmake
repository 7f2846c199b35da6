# Received table texts against the test database.
suite_add_test(tst_receivedtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_receivedtext.cpp
  LIBS recorddata_data core_dm core_base DB)
# Extra-text exchange texts loaded into a file's records.
suite_add_test(tst_etimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_etimport.cpp
  LIBS recorddata_data core_dm core_base DB)
