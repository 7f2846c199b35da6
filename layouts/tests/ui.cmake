# The preset-key file list and its dialog, on the test database and a simulated scale.
suite_add_test(tst_frmpresetkeylist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpresetkeylist.cpp
  LIBS layouts_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# The key control: captions, layer places, bounds, mouse and drag.
suite_add_test(tst_presetkey SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_presetkey.cpp
  LIBS layouts_ui GUI)
# The key dialog and the show-type chooser.
suite_add_test(tst_frmpresetkeyedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpresetkeyedit.cpp
  LIBS layouts_ui GUI DB)
# The keyboard sheet: texts, places of keys, cut line and note, the printed page.
suite_add_test(tst_keysheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keysheet.cpp
  LIBS layouts_ui GUI)
# The keyboard editor: key places, loading, drops.
suite_add_test(tst_frmpresetkey SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmpresetkey.cpp
  LIBS layouts_ui GUI DB)
# A new user's way from the main window's command to a file imported from an exported one.
suite_add_test(tst_presetkeywalk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_presetkeywalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetKeyTestSupport.h
  LIBS layouts_ui core_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
