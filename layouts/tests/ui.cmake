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
# The layout file list and its dialog: checks, delete, editor, print, receive from a simulated
# scale.
suite_add_test(tst_frmlayoutlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlayoutlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutTestSupport.h
  LIBS layouts_ui transfer_ui transfer_sim transfer_link transfer_frame transfer_data GUI DB NET)
# The groups dialog: places filled on opening, order, names, use and pictures.
suite_add_test(tst_frmlayoutgroupmanage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlayoutgroupmanage.cpp
  LIBS layouts_ui GUI DB)
# The layout key dialog: kinds, look-ups, checks, questions and pictures.
suite_add_test(tst_frmlayoutedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlayoutedit.cpp
  LIBS layouts_ui GUI DB)
# The layout editor on real widgets: key places, group bar, drops, key dialog, commands.
suite_add_test(tst_frmlayoutplu SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlayoutplu.cpp
  LIBS layouts_ui GUI DB)
# The layout send: groups and keys on a simulated scale, the clearing, and the picture upload to
# several scales of a test FTP server started by the test.
suite_add_test(tst_layoutsend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layoutsend.cpp
  LIBS layouts_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET TIMEOUT 400)
# A new user's way from the main window's command to a file imported from an exported one.
suite_add_test(tst_presetkeywalk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_presetkeywalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetKeyTestSupport.h
  LIBS layouts_ui core_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
# A new user's way with layouts from the main window's command to a file received from a scale,
# with the pictures on two scales of a test FTP server started by the test.
suite_add_test(tst_layoutwalk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layoutwalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutTestSupport.h
  LIBS layouts_ui core_ui transfer_ui transfer_sim transfer_link transfer_frame GUI DB NET)
