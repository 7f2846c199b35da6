suite_add_test(tst_tallyserver DB NET SERIAL TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tallyserver.cpp ${CMAKE_CURRENT_LIST_DIR}/UdpTestClient.h
  LIBS servers_receiver)
add_dependencies(tst_tallyserver Tallypost)
