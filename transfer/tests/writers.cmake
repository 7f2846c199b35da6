suite_add_test(tst_writers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writers.cpp LIBS transfer_data)
suite_add_test(tst_writers_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writers_db.cpp LIBS transfer_data Qt6::Sql DB)
