# The label editor's windows: main window, library tree, dialogs and design surface.
suite_add_test(tst_tagsmith GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmith.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TagsmithTestSupport.h
  LIBS labeldesign_ui)
# Its download and retrieval dialogs against simulated scales.
suite_add_test(tst_tagsmithlink GUI NET TIMEOUT 180
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmithlink.cpp ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/LabelPacketsTestSupport.h
  LIBS labeldesign_ui transfer_simlabel)
# The surface's geometry rules without a widget.
suite_add_test(tst_designerrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_designerrules.cpp
  LIBS labeldesign_ui)
# Undo, the label clipboard and the edit commands of the window.
suite_add_test(tst_tagsmithedit GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmithedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TagsmithTestSupport.h
  LIBS labeldesign_ui)
# The inspector's rows and editors, apart from the widget.
suite_add_test(tst_labelproperties GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelproperties.cpp
  LIBS labeldesign_ui)
# The property panel's edits and the alignments on the selection.
suite_add_test(tst_labelpaneledits GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelpaneledits.cpp
  LIBS labeldesign_ui)
# The element property panel through its controls.
suite_add_test(tst_labelpanel GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelpanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelUiTestSupport.h LIBS labeldesign_ui)
