suite_add_test(tst_netscout GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_netscout.cpp)
target_compile_definitions(tst_netscout PRIVATE NETSCOUT_PATH="$<TARGET_FILE:Netscout>"
  BURNWAY_PATH="$<TARGET_FILE:Burnway>")
add_dependencies(tst_netscout Netscout Burnway)
