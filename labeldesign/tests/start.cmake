# Merchdesk's label editor button starts the built Tagsmith.
suite_add_test(tst_tagsmithstart GUI DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagsmithstart.cpp
  LIBS core_ui)
add_dependencies(tst_tagsmithstart Tagsmith)
