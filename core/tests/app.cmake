suite_add_test(tst_merchdesk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_merchdesk.cpp LIBS core_base GUI)
add_dependencies(tst_merchdesk Merchdesk)
# Every registered screen and dialog fits a 1366x768 screen.
suite_add_test(tst_screensizes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screensizes.cpp
  ${PROJECT_SOURCE_DIR}/core/app/Screens.cpp
  LIBS products_ui recorddata_ui transfer_ui core_ui core_dm core_base nettools_dm nettools_ui
  nettools_checkui imports_ui layouts_ui smartscale_ui GUI DB)
