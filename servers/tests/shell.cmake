suite_add_test(tst_servershell GUI DB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_servershell.cpp
  LIBS servers_fetchpostui servers_shellui core_text)
