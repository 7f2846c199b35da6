suite_add_test(tst_labelfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelfile.cpp
  LIBS labeldesign_model labeldesign_convert GUI)
suite_fuzz_target(fuzz_labelinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_labelinput.cpp
  LIBS labeldesign_model labeldesign_convert)
