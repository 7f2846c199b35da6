suite_add_test(tst_scaleprobe NET TIMEOUT 180
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scaleprobe.cpp ${CMAKE_CURRENT_LIST_DIR}/SimNet.h
  LIBS nettools_probe transfer_sim)
suite_add_test(tst_finderrules DB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_finderrules.cpp
  LIBS nettools_probe)
suite_add_test(tst_frmnetscout GUI DB NET TIMEOUT 180
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmnetscout.cpp ${CMAKE_CURRENT_LIST_DIR}/SimNet.h
  LIBS nettools_ui transfer_sim)
suite_add_test(tst_smartscripts GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_smartscripts.cpp
  LIBS nettools_ui)
suite_add_test(tst_finderbutton GUI DB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_finderbutton.cpp
  LIBS nettools_checkui transfer_ui)
