# Input checks, program users, column chooser and the data-file list row dialog.
suite_add_test(tst_inputchecks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputchecks.cpp LIBS core_ui GUI)
suite_add_test(tst_frmuserinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmuserinfo.cpp
  LIBS core_ui GUI DB)
suite_add_test(tst_frmcolumnselect SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmcolumnselect.cpp
  LIBS core_ui GUI)
suite_add_test(tst_frmxxxlistinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmxxxlistinput.cpp
  LIBS core_ui GUI DB)
suite_add_test(tst_listscreen SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_listscreen.cpp
  LIBS core_ui GUI DB)
