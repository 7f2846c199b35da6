suite_add_test(tst_remotecodec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remotecodec.cpp
  LIBS nettools_remote Qt6::Core)
suite_add_test(tst_frmprintpreview GUI NET
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmprintpreview.cpp
  LIBS nettools_ui)
target_compile_definitions(tst_frmprintpreview PRIVATE
  PREVIEW_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/data")
# Remote control: the window against the simulated scale's remote side; the real echoes run in
# a network namespace the test enters itself, and are skipped with the reason where that is
# refused.
suite_add_test(tst_frmfarpanel GUI NET TIMEOUT 120
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmfarpanel.cpp
  LIBS nettools_ui transfer_sim)
