# The list screens and entry dialogs, on the test database and simulated scales.
suite_add_test(tst_frmtareinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmtareinfo.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmoperator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmoperator.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmbarcodeinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmbarcodeinfo.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmbarckword SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmbarckword.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_frmoperatorconfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmoperatorconfig.cpp
  LIBS recorddata_ui core_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
suite_add_test(tst_recordprint SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordprint.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB)
# Extra-text files and records.
suite_add_test(tst_frmetlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmetlist.cpp
  LIBS recorddata_ui imports_solution transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# The transaction viewer.
suite_add_test(tst_frmflowinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmflowinfo.cpp
  LIBS recorddata_ui GUI DB)
# Shop extra texts and the single shop texts.
suite_add_test(tst_frmshoptexts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmshoptexts.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# Label pictures.
suite_add_test(tst_frmpicmanage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpicmanage.cpp
  LIBS recorddata_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# The main window's commands of these screens.
suite_add_test(tst_recordcommands SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordcommands.cpp
  LIBS recorddata_ui core_ui GUI DB)
