suite_add_test(tst_pingscalethread NET
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pingscalethread.cpp
  LIBS nettools_check)
# Real echoes inside a private network namespace: the loopback answers, an address routed
# onto it that is not its own never does.
add_test(NAME tst_pingscalethread_netns
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/ping-netns.sh $<TARGET_FILE:tst_pingscalethread>)
set_tests_properties(tst_pingscalethread_netns PROPERTIES LABELS "unit;net" TIMEOUT 60
  SKIP_RETURN_CODE 77)
suite_add_test(tst_frmpingscale GUI DB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpingscale.cpp
  LIBS nettools_checkui)
