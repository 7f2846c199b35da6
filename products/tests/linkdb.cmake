# PLU records of the database through a simulated scale and back into another data file: the
# product data's export and import around the transfer layer.
suite_add_test(tst_linkdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkdb.cpp
  LIBS transfer_link transfer_sim transfer_data products_data core_base NET DB)
