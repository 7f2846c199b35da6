# PLU record rules and texts, standard PLU text and extra-text line codecs.
suite_add_test(tst_plutext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_plutext.cpp LIBS products_data)
