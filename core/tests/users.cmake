# Input checks, program users, column chooser, the data-file list row dialog, the form toolkit
# and the message boxes.
suite_add_test(tst_inputchecks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputchecks.cpp LIBS core_ui GUI)
suite_add_test(tst_frmuserinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmuserinfo.cpp
  LIBS core_ui GUI DB)
suite_add_test(tst_frmcolumnselect SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmcolumnselect.cpp
  LIBS core_ui GUI)
suite_add_test(tst_frmxxxlistinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmxxxlistinput.cpp
  LIBS core_ui GUI DB)
suite_add_test(tst_listscreen SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_listscreen.cpp
  LIBS core_ui GUI DB)
suite_add_test(tst_formkit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formkit.cpp LIBS core_forms GUI)
suite_add_test(tst_messageboxsink SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messageboxsink.cpp
  LIBS core_widgets GUI)
