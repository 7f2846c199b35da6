if(NOT TARGET QuaZip::QuaZip)
  find_package(QuaZip-Qt6 REQUIRED)
endif()
suite_add_test(tst_importsolution
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_importsolution.cpp
  LIBS imports_solution core_text QuaZip::QuaZip)
