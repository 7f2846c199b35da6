suite_add_test(tst_tallyserver DB NET SERIAL TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tallyserver.cpp ${CMAKE_CURRENT_LIST_DIR}/UdpTestClient.h
    ${CMAKE_CURRENT_LIST_DIR}/ServerTestFixture.h
  LIBS servers_receiver)
add_dependencies(tst_tallyserver Tallypost)
suite_add_test(tst_serverprograms DB NET SERIAL TIMEOUT 300
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serverprograms.cpp ${CMAKE_CURRENT_LIST_DIR}/UdpTestClient.h
  LIBS transfer_frame)
add_dependencies(tst_serverprograms Tallypost Fetchpost)
