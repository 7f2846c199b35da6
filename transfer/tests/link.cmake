suite_add_test(tst_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link.cpp
  LIBS transfer_link transfer_sim transfer_data products_data core_base core_text NET TIMEOUT 180)
suite_add_test(tst_linkdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkdb.cpp
  LIBS transfer_link transfer_sim transfer_data products_data core_base NET DB)
