# A label made with mouse and keys, saved against a golden file, sent to a simulated scale and
# retrieved.
suite_add_test(tst_tagsmithroad GUI NET TIMEOUT 120
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmithroad.cpp ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/LabelPacketsTestSupport.h
  LIBS labeldesign_ui transfer_simlabel)
