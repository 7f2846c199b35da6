suite_add_test(tst_sockets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sockets.cpp LIBS transfer_net NET
  TIMEOUT 120)
suite_add_test(tst_ping SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ping.cpp LIBS transfer_net NET
  TIMEOUT 120)
# The same loopback echo through an ICMP datagram socket, in a private network namespace.
add_test(NAME tst_ping_datagram
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/ping-datagram.sh $<TARGET_FILE:tst_ping>)
set_tests_properties(tst_ping_datagram PROPERTIES LABELS "unit;net" TIMEOUT 60 SKIP_RETURN_CODE 77)
