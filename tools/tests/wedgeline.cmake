suite_add_test(tst_typetext
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_typetext.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordingKeySink.h
  LIBS tools_wedgeline PkgConfig::XTST)
# The serial reader over a pseudo-terminal pair, the window's start-up and its setting.
suite_add_test(tst_wedgeline GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wedgeline.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordingKeySink.h
    ${CMAKE_CURRENT_LIST_DIR}/PtyPair.h
  LIBS tools_wedgelineui util)
# Keys typed into a real text field: starts an Xvfb server of its own (a missing Xvfb fails).
suite_add_test(tst_wedgelinex11 GUI TIMEOUT 120
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wedgelinex11.cpp ${CMAKE_CURRENT_LIST_DIR}/PtyPair.h
  LIBS tools_wedgelineui util)
