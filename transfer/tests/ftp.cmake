suite_add_test(tst_ftp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ftp.cpp LIBS transfer_ftp core_text FTP
  TIMEOUT 180)
