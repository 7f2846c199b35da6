suite_add_test(tst_frmpluinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpluinfo.cpp
  LIBS products_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmplulist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmplulist.cpp
  LIBS products_ui transfer_ui imports_solution transfer_sim transfer_link transfer_frame GUI DB NET)
# The PLU records screen opened while the database is down (stops the shared cluster).
suite_add_test(tst_dbloss SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbloss.cpp
  LIBS products_ui GUI DB SERIAL)
