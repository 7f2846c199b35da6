suite_add_test(tst_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link.cpp
  LIBS transfer_link transfer_sim transfer_data core_exchange core_base core_text NET TIMEOUT 180)
suite_add_test(tst_exchangetext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_exchangetext.cpp
  LIBS transfer_link transfer_data core_exchange core_text)
