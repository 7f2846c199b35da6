suite_add_test(tst_pluprotocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pluprotocol.cpp
  LIBS servers_lookup)
find_package(PostgreSQL REQUIRED)
suite_add_test(tst_lookupserver DB NET
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lookupserver.cpp ${CMAKE_CURRENT_LIST_DIR}/UdpTestClient.h
    ${CMAKE_CURRENT_LIST_DIR}/ServerTestFixture.h
  LIBS servers_lookup PostgreSQL::PostgreSQL)
suite_add_test(tst_poslookup DB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_poslookup.cpp
  LIBS servers_lookup)
