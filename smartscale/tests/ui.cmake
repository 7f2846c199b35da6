# The recognition screens on the test database and simulated scales.
suite_add_test(tst_frmaipluinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmaipluinfo.cpp
  LIBS smartscale_ui smartscale_data transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmaiplulist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmaiplulist.cpp
  LIBS smartscale_ui smartscale_data transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# The picture screens (advertisement sets, file exchange, photo folders) on the test database
# and test FTP servers standing in for several scales.
suite_add_test(tst_frmpictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpictures.cpp
  LIBS smartscale_ui smartscale_data transfer_ui transfer_ftp core_ui GUI DB NET)
