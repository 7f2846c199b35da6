# Received table texts against the test database.
suite_add_test(tst_receivedtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_receivedtext.cpp
  LIBS recorddata_data core_dm core_base DB)
# The scale settings catalogue and its block files.
suite_add_test(tst_configcatalogue SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_configcatalogue.cpp
  LIBS recorddata_data core_base DB)
suite_add_test(tst_configblocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_configblocks.cpp
  LIBS recorddata_data transfer_frame core_base DB)
# The received-line fuzz target over a fixed corpus (also run by scripts/sanitize.sh).
suite_add_test(tst_receivedcorpus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_receivedcorpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../data/fuzz_received_line.cpp LIBS recorddata_data)
# Extra-text exchange texts loaded into a file's records.
suite_add_test(tst_etimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_etimport.cpp
  LIBS recorddata_data core_dm core_base DB)
# Every record a receiving screen can get back: the transfer layer's text read by the screen's
# parser into equal rows.
suite_add_test(tst_receivedroundtrip SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_receivedroundtrip.cpp
  LIBS recorddata_data transfer_link transfer_frame core_dm core_base DB)
