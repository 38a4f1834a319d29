# What keeps the two test builds (sanitizers, then release) short on a two-core machine:
#
# - Unity builds: each library and test program is compiled in batches of its sources, so the
#   Qt, GoogleTest and project headers are parsed once per batch instead of once per file.
#   Two file-local helpers of one name in one target clash in a batch: rename one. A source
#   that cannot share a batch says so by property, beside the target that owns it:
#     set_source_files_properties(x.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# - Precompiled headers: the Qt and standard headers every layer uses are compiled once per
#   build (tovra_pch_qt), and once more with GoogleTest for the test programs
#   (tovra_pch_tests); every target reuses one of the two. A reused header is valid only while
#   the flags that shape it match, so the two hosts carry only the definitions every target
#   has (QT_CORE_LIB, QT_GUI_LIB, and GTEST_HAS_PTHREAD for the tests): a target may add
#   definitions of its own, but a host may not gain one. GCC's -Winvalid-pch (an error under
#   TOVRA_WERROR) says when a header was not used. A target that needs other code-generation
#   flags (the fuzzing build) turns the shared header off with DISABLE_PRECOMPILE_HEADERS.
# - The linker: lld when the machine has it, several times faster than ld.bfd on the test
#   programs' debug information.
# - Debug information: the test command's plain build leaves it out (TOVRA_DEBUG_INFO=OFF), a
#   third of its compile time; the sanitizer build keeps line tables only (LINES), which is all
#   its reports read.
option(TOVRA_UNITY "Compile each target's sources in batches (unity build)" ON)
set(TOVRA_UNITY_BATCH 24 CACHE STRING "Sources per batch of a unity build")
option(TOVRA_PCH "Precompile the Qt, standard and GoogleTest headers" ON)
option(TOVRA_FAST_LINKER "Link with lld when it is installed" ON)
# ON: the debug information the build type asks for; LINES: line tables only (enough for a
# sanitizer's or a debugger's backtrace, much less to compile and link); OFF: none.
set(TOVRA_DEBUG_INFO ON CACHE STRING "Debug information: ON, LINES or OFF")
if(NOT MSVC)
  if(TOVRA_DEBUG_INFO STREQUAL "LINES")
    add_compile_options(-g1)
  elseif(NOT TOVRA_DEBUG_INFO)
    add_compile_options(-g0)
  endif()
endif()

# The headers behind nearly every source of the project. Only headers that read no
# target-specific definition belong here (QtTest reads QT_WIDGETS_LIB: it stays out).
set(TOVRA_PCH_CORE_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits>
  <map> <memory> <mutex> <optional> <stdexcept> <string> <string_view> <utility> <vector>
  <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QPointer> <QSet> <QString> <QStringList> <QStringView> <QTimeZone> <QVariant>)
set(TOVRA_PCH_QT_HEADERS ${TOVRA_PCH_CORE_HEADERS}
  <QColor> <QImage> <QPainter>
  <QApplication> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout>
  <QWidget>)
set(TOVRA_PCH_TEST_HEADERS ${TOVRA_PCH_QT_HEADERS}
  <QTemporaryDir> <gtest/gtest.h> <gmock/gmock.h>)

if(TOVRA_FAST_LINKER AND NOT MSVC)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld TOVRA_HAS_LLD)
  if(TOVRA_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# A host of shared precompiled headers: an object library with one empty source, given the
# include folders of what it precompiles but only the definitions named above.
function(tovra_pch_host name)
  cmake_parse_arguments(H "" "" "HEADERS;LIBS;INCLUDES_OF" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Hosts the precompiled headers that other targets reuse.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  foreach(lib IN LISTS H_INCLUDES_OF)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${H_HEADERS})
endfunction()

if(TOVRA_PCH)
  # The lower layers (platform base, engine, core, data) see Qt Core only.
  tovra_pch_host(tovra_pch_core HEADERS ${TOVRA_PCH_CORE_HEADERS} LIBS Qt6::Core)
  tovra_pch_host(tovra_pch_qt HEADERS ${TOVRA_PCH_QT_HEADERS}
    LIBS Qt6::Core Qt6::Gui INCLUDES_OF Qt6::Widgets)
  tovra_pch_host(tovra_pch_tests HEADERS ${TOVRA_PCH_TEST_HEADERS}
    LIBS Qt6::Core Qt6::Gui GTest::gtest INCLUDES_OF Qt6::Widgets GTest::gmock)
endif()

# Whether a target with these direct dependencies sees Qt's GUI modules (and so their
# definitions): tovra_links_gui(OUT deps...).
function(tovra_links_gui out)
  set(gui_libs Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Multimedia Qt6::Test
    tovra_printing tovra_sound tovra_platform_fakes tovra_services tovra_ui_kit tovra_ui)
  set(result OFF)
  foreach(dep IN LISTS ARGN)
    if(dep IN_LIST gui_libs)
      set(result ON)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tovra_speed_up for a target built over these direct dependencies: the Qt Core header for a
# target that sees no GUI module. tovra_speed_up_over(TARGET deps...)
function(tovra_speed_up_over target)
  tovra_links_gui(gui ${ARGN})
  if(gui)
    tovra_speed_up(${target})
  else()
    tovra_speed_up(${target} CORE)
  endif()
endfunction()

# Batches a target's sources and gives it a shared precompiled header: tovra_speed_up(TARGET
# [TESTS] [CORE]); CORE for a target that sees Qt Core only. Every library, test program,
# program and benchmark of the project passes here.
function(tovra_speed_up target)
  cmake_parse_arguments(S "TESTS;CORE" "" "" ${ARGN})
  if(TOVRA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVRA_UNITY_BATCH})
    # GCC spares a source's own file-local types from this warning only when the source is
    # the file compiled; in a batch each source is an included file, so file-local types
    # inside the frames of coroutines and templates would be reported.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # The moc output of a target compiles as a source of its own, most often an empty one: the
  # shared header would cost it more to load (a few seconds of processor, most of it the
  # system's, for a file of 140-200 MB) than the moc code takes to parse its headers.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(TOVRA_PCH)
    if(S_TESTS)
      target_precompile_headers(${target} REUSE_FROM tovra_pch_tests)
    elseif(S_CORE)
      target_precompile_headers(${target} REUSE_FROM tovra_pch_core)
    else()
      target_precompile_headers(${target} REUSE_FROM tovra_pch_qt)
    endif()
  endif()
endfunction()
