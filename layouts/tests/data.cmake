# The preset-key text against the test database.
suite_add_test(tst_presetkeytext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_presetkeytext.cpp
  LIBS layouts_data core_base core_text DB)
# The layout store's places, shifts, tiling, group bar and group places against the test database.
suite_add_test(tst_layoutstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layoutstore.cpp
  LIBS layouts_data DB)
# The picture list, the picture index and the received layout texts.
suite_add_test(tst_layoutfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layoutfiles.cpp
  LIBS layouts_data transfer_link transfer_frame core_text DB)
# The send of one folder to several scales: log lines, summary and the stop.
suite_add_test(tst_scalesend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scalesend.cpp LIBS layouts_data)
# Key pictures and the save of an edited key against the test database.
suite_add_test(tst_keypictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keypictures.cpp
  LIBS layouts_data DB)
