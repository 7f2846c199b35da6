# Screens of the scale registry, chooser, departments of scales, memory image and scale clock.
suite_add_test(tst_scaleregistry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scaleregistry.cpp
  LIBS transfer_ui core_ui Qt6::PrintSupport GUI DB)
suite_add_test(tst_selectscale SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selectscale.cpp
  LIBS transfer_ui GUI DB)
suite_add_test(tst_scaleclock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scaleclock.cpp
  LIBS transfer_ui transfer_data transfer_sim GUI DB NET FTP)
# The progress window of transfers.
suite_add_test(tst_transferprogress SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transferprogress.cpp
  LIBS transfer_progress transfer_link transfer_sim core_base core_text GUI NET)
