suite_add_test(tst_frmlogin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlogin.cpp LIBS core_ui GUI DB)
suite_add_test(tst_frmmain SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmmain.cpp LIBS core_ui GUI DB)
# Merchdesk through a stop and start of the database server (stops the shared cluster).
suite_add_test(tst_dboutage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dboutage.cpp
  LIBS products_ui core_ui GUI DB SERIAL TIMEOUT 300)
