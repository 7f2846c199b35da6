suite_add_test(tst_profileini SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_profileini.cpp LIBS core_base)
suite_add_test(tst_basetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_basetools.cpp LIBS core_base)
suite_add_test(tst_sheetreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sheetreader.cpp
  LIBS core_base QuaZip::QuaZip)
suite_add_test(tst_inputdrop SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputdrop.cpp
  LIBS core_base Qt6::Widgets GUI)
