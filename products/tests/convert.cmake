if(NOT TARGET QuaZip::QuaZip)
  find_package(QuaZip-Qt6 REQUIRED)
endif()
suite_add_test(tst_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_convert.cpp
  LIBS products_convert products_data imports_solution core_text QuaZip::QuaZip)
