# What keeps a build from scratch short. Nearly all of a source's compile
# time went into parsing the standard library's and Qt's headers again for
# every source (<QtTest> alone brings all of QtCore into every test), then
# into optimising code that templates and inline functions repeat. So:
#   - precompiled headers: the heavy Qt and standard headers are compiled
#     once per kind of target (see qf_precompile_headers) and shared;
#   - the libraries compile in unity batches (qf_unity_build);
#   - the tests' own code is optimised for debugging (qf_test_compile_options);
#   - a faster linker (lld, else gold) for the hundred test programs;
#   - ccache when it is installed (never required).
# scripts/build-times.py tells where the time of a build went.

option(QF_PRECOMPILED_HEADERS "Share precompiled Qt and standard headers between the targets" ON)
option(QF_CCACHE "Compile through ccache when it is installed" ON)
set(QF_LINKER "auto" CACHE STRING "Linker: auto (lld, else gold, else the default), lld, gold or default")
set_property(CACHE QF_LINKER PROPERTY STRINGS auto lld gold default)

# --- ccache ---------------------------------------------------------------
# Precompiled headers defeat ccache unless it may be sloppy about the macros
# a precompiled header defines and about header times (its documentation,
# "Precompiled headers"); the launcher passes exactly that, whatever the
# user's own ccache configuration says otherwise. A launcher given on the
# command line (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) gets the same.
find_program(QF_CCACHE_PROGRAM ccache)
mark_as_advanced(QF_CCACHE_PROGRAM)
set(qf_ccache_env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
foreach(lang C CXX)
  set(launcher "${CMAKE_${lang}_COMPILER_LAUNCHER}")
  if(NOT launcher AND QF_CCACHE AND QF_CCACHE_PROGRAM)
    set(launcher ${QF_CCACHE_PROGRAM})
  endif()
  list(LENGTH launcher count)
  if(count EQUAL 1 AND launcher MATCHES "(^|/)ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${qf_ccache_env} ${launcher})
  endif()
endforeach()

# --- linker ---------------------------------------------------------------
# The default linker (ld.bfd) spent seconds on each test program, most of it
# copying debug information out of the static libraries.
include(CheckLinkerFlag)
set(qf_linkers)
if(QF_LINKER STREQUAL "auto")
  set(qf_linkers lld gold)
elseif(NOT QF_LINKER STREQUAL "default")
  set(qf_linkers ${QF_LINKER})
endif()
foreach(linker IN LISTS qf_linkers)
  check_linker_flag(CXX -fuse-ld=${linker} QF_HAVE_LINKER_${linker})
  if(QF_HAVE_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linking with ${linker}")
    break()
  elseif(NOT QF_LINKER STREQUAL "auto")
    message(FATAL_ERROR "QF_LINKER=${QF_LINKER}, but the compiler cannot use it")
  endif()
endforeach()

# --- precompiled headers --------------------------------------------------
# Headers that most sources of a kind include, directly or through the
# project's headers. Only Qt's and the standard library's: the project's own
# headers change too often, and each layer must keep failing to compile an
# upward include. A source still includes what it uses.
set(QF_PCH_CORE
  <algorithm> <atomic> <condition_variable> <cstdint> <cstring> <functional>
  <map> <memory> <mutex> <optional> <stdexcept> <unordered_map> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QImage> <QList> <QMap> <QMutex> <QObject> <QPointer> <QString>
  <QStringList> <QThread> <QUrl> <QVariant>)
set(QF_PCH_WIDGETS ${QF_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QLabel> <QLineEdit>
  <QMenu> <QPainter> <QPixmap> <QPushButton> <QStyle> <QTimer> <QToolButton>
  <QVBoxLayout> <QWidget>)

# One target per kind of precompiled header builds it; the targets of that
# kind reuse it. A precompiled header is only valid for compiler options and
# macros that agree with those it was built with, so the kinds follow what
# changes the headers: Qt Widgets or not, and QtTest, whose headers depend on
# which Qt modules a test links and on the test's folder. GCC would quietly
# parse the plain headers when they do not agree; -Werror=invalid-pch makes
# that a build error instead of a slow build.
function(qf_pch_producer kind out_var)
  set(target qf_pch_${kind})
  if(NOT TARGET ${target})
    set(stub ${CMAKE_BINARY_DIR}/qf_pch_stub.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Builds a precompiled header that other targets reuse.\n")
    endif()
    add_library(${target} OBJECT ${stub})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(headers ${QF_PCH_CORE})
    if(kind MATCHES "widgets")
      set(headers ${QF_PCH_WIDGETS})
    endif()
    if(kind MATCHES "^test_")
      qf_test_compile_options(${target})
      # Exactly the Qt modules (and so the QT_*_LIB macros QtTest's headers
      # test) of the tests of this kind.
      if(kind MATCHES "widgets")
        target_link_libraries(${target} PRIVATE qf_foundation_ui Qt6::Test)
      else()
        target_link_libraries(${target} PRIVATE qf_foundation Qt6::Test)
      endif()
      list(APPEND headers <QtTest>)
    else()
      # The libraries' headers depend on no module macro; linking a layer
      # here would make the layer depend on itself.
      target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui)
      if(kind MATCHES "widgets")
        target_link_libraries(${target} PRIVATE Qt6::Widgets)
      endif()
      target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=invalid-pch>)
  endif()
  set(${out_var} ${target} PARENT_SCOPE)
endfunction()

# Whether a target links Qt Widgets, itself or through what it links.
function(qf_links_widgets target out_var)
  set(result FALSE)
  set(pending ${target})
  set(seen)
  while(pending AND NOT result)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets")
      set(result TRUE)
      break()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(libs ${item} LINK_LIBRARIES)
    if(libs)
      list(APPEND pending ${libs})
    endif()
  endwhile()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Gives a target the shared precompiled header of its kind. FOR_TESTS: the
# kind with QtTest; such targets must be made in the tests folder (QtTest's
# headers read that folder's name from macros).
function(qf_precompile_headers target)
  cmake_parse_arguments(ARG "FOR_TESTS" "" "" ${ARGN})
  if(NOT QF_PRECOMPILED_HEADERS)
    return()
  endif()
  qf_links_widgets(${target} widgets)
  if(widgets)
    set(kind widgets)
  else()
    set(kind core)
  endif()
  if(ARG_FOR_TESTS)
    set(kind test_${kind})
  endif()
  qf_pch_producer(${kind} producer)
  target_precompile_headers(${target} REUSE_FROM ${producer})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=invalid-pch>)
endfunction()

# --- the tests' own code -------------------------------------------------
# Half of a build went into optimising the tests' own code, which runs once
# and briefly. With an optimised build type (RelWithDebInfo, the default)
# the tests' sources are compiled with -Og, the optimisation meant for code
# one debugs; the code under test, the libraries, keeps the build type's.
function(qf_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
endfunction()

# --- unity builds ---------------------------------------------------------
# A library's sources are compiled in batches, each batch one translation
# unit that includes several sources: the templates and inline functions
# they share are compiled once per batch instead of once per source, which
# more than halved the libraries' compile time. The price: names in one
# source's anonymous namespace (or static ones) must differ from those of
# the other sources of its library, or the batch fails to compile with
# "redefinition of '{anonymous}::...'" or, worse, a call quietly binds to
# the other source's overload. Which sources share a batch changes whenever
# a source is added, so the test unity_names (tests/unity) fails as soon as
# two sources of one batched library give a name of their own to different
# things, whether they share a batch yet or not: give the helper a name of
# its own. A library whose sources keep same-named helpers on purpose opts
# out (qf_add_library NO_UNITY). Tests are separate programs, never batched.
option(QF_UNITY_BUILD "Compile the libraries' sources in batches (unity build)" ON)
# Four sources a batch: a changed source recompiles its whole batch, and
# four of the engine's heaviest sources already take a quarter of a minute.
set(QF_UNITY_BATCH_SIZE 4 CACHE STRING "Sources per batch of a unity build")
function(qf_unity_build target)
  # Checked by unity_names even in a build without batches.
  set_property(GLOBAL APPEND PROPERTY QF_UNITY_TARGETS ${target})
  if(QF_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QF_UNITY_BATCH_SIZE})
    # In a batch GCC takes each included source for a header and warns when
    # a class of it has a member of an anonymous-namespace type; in a source
    # that is right and usual. Headers still get the warning where the
    # tests, never batched, include them.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
