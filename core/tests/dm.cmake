suite_add_test(tst_dmservices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dmservices.cpp LIBS core_dm)
suite_add_test(tst_dmstartup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dmstartup.cpp LIBS core_dm
  DB TIMEOUT 600)
# Stops and starts the shared test cluster: nothing else may run meanwhile.
suite_add_test(tst_dmkeepalive SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dmkeepalive.cpp LIBS core_dm
  DB SERIAL TIMEOUT 600)
