suite_add_test(tst_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sim.cpp LIBS transfer_sim NET)
