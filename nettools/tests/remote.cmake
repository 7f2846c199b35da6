suite_add_test(tst_remotecodec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remotecodec.cpp
  LIBS nettools_remote Qt6::Core)
suite_add_test(tst_frmprintpreview GUI NET
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmprintpreview.cpp
  LIBS nettools_ui)
