# Placing and typing on the surface, its tools, the status bar and the element palette.
suite_add_test(tst_tagsmithplace GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmithplace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TagsmithTestSupport.h
  LIBS labeldesign_ui)
