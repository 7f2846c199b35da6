# Precompiled Qt headers. Most of a translation unit's compile time here is spent parsing the
# same Qt headers again; one precompiled header per kind of target cuts a clean build nearly in
# half. Included at the end of the top-level CMakeLists.txt, once every target exists.
#
# Kinds: targets that reach Qt Widgets and Qt Sql get the widget header set, other Qt targets the
# Qt Core set; plain C++ targets (AUTOMOC off: the byte libraries) get none, so that they keep
# compiling without Qt. GCC only takes a precompiled header made with the same position-independent
# code flags, so each set is made twice: for static libraries (-fPIC) and for programs (-fPIE).

# SUITE_PCH (on by default) is declared in SuiteOptions.cmake, beside the compiler launcher.

# GCC 12 loses the system-header status of the standard library's inline code that comes from a
# precompiled header, so its flow-based warnings fire inside std::u16string's copies (reading
# "between 16 and 9223372036854775806 bytes from a region of size 6"). They stay on in builds
# without precompiled headers (-DSUITE_PCH=OFF).
set(SUITE_PCH_QUIET -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow -Wno-restrict)

set(SUITE_PCH_CORE_HEADERS
  <QByteArray> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QTextStream>
  <QTimer> <QVariant> <algorithm> <functional> <memory> <optional> <string> <vector>)
set(SUITE_PCH_WIDGET_HEADERS ${SUITE_PCH_CORE_HEADERS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView>
  <QImage> <QLabel> <QLineEdit> <QMessageBox> <QPainter> <QPlainTextEdit> <QPushButton>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord> <QTableView> <QVBoxLayout> <QWidget>)

# Every Qt module a target reaches through its link libraries, recursively, in `out`.
function(_suite_pch_qt_modules target out)
  set(seen "")
  set(todo ${target})
  set(modules "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::(.*)$")
      list(APPEND modules ${CMAKE_MATCH_1})
      continue()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(l ${libs})
      # $<LINK_ONLY:x> and other generator expressions around a target name
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(NOT l MATCHES "^\\$<")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

function(_suite_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _suite_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(suite_apply_pch)
  if(NOT SUITE_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/suite_pch_empty.cpp)
  file(WRITE ${source} "// translation unit that only carries a precompiled header\n")
  foreach(kind core widgets)
    if(kind STREQUAL "core")
      set(qt Qt6::Core)
      set(headers ${SUITE_PCH_CORE_HEADERS})
    else()
      set(qt Qt6::Widgets Qt6::Sql)
      set(headers ${SUITE_PCH_WIDGET_HEADERS})
    endif()
    add_library(suite_pch_${kind}_lib STATIC ${source})
    add_library(suite_pch_${kind}_exe OBJECT ${source})
    set_target_properties(suite_pch_${kind}_exe PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    foreach(t suite_pch_${kind}_lib suite_pch_${kind}_exe)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
      target_link_libraries(${t} PRIVATE ${qt} suite_options)
      target_precompile_headers(${t} PRIVATE ${headers})
      target_compile_options(${t} PRIVATE ${SUITE_PCH_QUIET})
    endforeach()
    # Programs compile with -fPIE: the object library above gets it through this setting.
    target_compile_options(suite_pch_${kind}_exe PRIVATE -fPIE)
  endforeach()

  _suite_pch_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    if(t MATCHES "^suite_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${t} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    _suite_pch_qt_modules(${t} modules)
    if(NOT "Core" IN_LIST modules)
      continue()
    endif()
    if("Widgets" IN_LIST modules AND "Sql" IN_LIST modules)
      set(kind widgets)
    else()
      set(kind core)
    endif()
    if(type STREQUAL "EXECUTABLE")
      set(from suite_pch_${kind}_exe)
    else()
      set(from suite_pch_${kind}_lib)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${from})
    target_compile_options(${t} PRIVATE ${SUITE_PCH_QUIET})
    # A program's or test's moc output is mostly included by its own source, which leaves the
    # target's mocs_compilation.cpp empty: loading the precompiled header for it cost about a
    # seventh of a clean build's compile time (one such file per test).
    if(type STREQUAL "EXECUTABLE")
      get_target_property(bin ${t} BINARY_DIR)
      set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
