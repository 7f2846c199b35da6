# The label editor's windows: main window, library tree, dialogs and design surface.
suite_add_test(tst_tagsmith GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmith.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h LIBS labeldesign_ui)
