# The label store of the simulated scale joins the build with transfer/sim; until then the
# tests add it themselves.
if(NOT TARGET transfer_simlabel)
  add_subdirectory(${PROJECT_SOURCE_DIR}/transfer/sim/labelstore
                   ${CMAKE_BINARY_DIR}/transfer/sim/labelstore)
endif()
suite_add_test(tst_labellink SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labellink.cpp
  LIBS labeldesign_link transfer_simlabel NET TIMEOUT 120)
