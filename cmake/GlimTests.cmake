find_package(GTest REQUIRED)
include(GoogleTest)

# Test programs were half of every build: a hundred executables, each parsing
# GoogleTest and Qt's headers for every file and linking on its own. So the
# tests of one folder are linked into one program (tests_<folder>), every test
# file is compiled with one precompiled header of those headers, and each test
# file stays a CTest test of its own name that runs only its own tests, in a
# process of its own, as before.
#
# glim_add_test(NAME SOURCES... LIBS... [GUI] [X11] [TIMEOUT s])
#   NAME is the CTest test and an object library of the test's files, so
#   target_compile_definitions(NAME ...) and add_dependencies(NAME ...) work
#   on it as on any target.
#   tests/support is on the include path of every test
#   GUI : runs on the offscreen platform
#   X11 : needs a real X server with a window manager; labelled "x11" and run by
#         scripts/run-tests under Xvfb + openbox
#   OWN_PROGRAM : a program of its own, for a test of what the process has
#         loaded or set up, which the other files of its folder would change
#   A test file with a main() of its own (one that sets up the process before
#   any test runs) gets a program of its own, named NAME.

# Every test compiles against the same Qt modules, so that the compile
# definitions Qt adds (QT_WIDGETS_LIB ...) match those of the precompiled
# header, which GCC would otherwise refuse.
set(GLIM_TEST_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)

# An empty file for the targets that need one source to exist.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tests/glim_empty.cpp
     CONTENT "// The objects of this target come from the object libraries it links.\n")

# The headers nearly every test file includes, compiled once. Without QtTest:
# Qt6::Test defines QT_TESTCASE_BUILDDIR per folder, and GCC refuses a header
# compiled with another value.
function(glim_test_pch)
  add_library(glim_test_pch OBJECT ${CMAKE_BINARY_DIR}/tests/glim_empty.cpp)
  set_target_properties(glim_test_pch PROPERTIES AUTOMOC OFF)
  target_link_libraries(glim_test_pch PUBLIC glim_options GTest::gtest Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  target_precompile_headers(glim_test_pch PRIVATE
    <gtest/gtest.h>
    <QApplication>
    <QByteArray>
    <QCoreApplication>
    <QDir>
    <QFile>
    <QLabel>
    <QList>
    <QPushButton>
    <QString>
    <QStringList>
    <QTemporaryDir>
    <QTimer>
    <QWidget>
    <functional>
    <memory>
    <string>
    <vector>)
endfunction()

# The test names (Suite.Name) a test file defines, as GoogleTest's filter
# patterns; a parameterised test's instances are Prefix/Suite.Name/Param.
function(glim_test_patterns out source)
  file(READ ${source} text)
  string(REGEX MATCHALL "(^|\n)(TEST|TEST_F|TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+"
         found "${text}")
  set(patterns "")
  foreach(hit IN LISTS found)
    string(REGEX REPLACE "[ \t\r\n]" "" hit "${hit}")
    string(REGEX MATCH "^(TEST|TEST_F|TEST_P)\\(([A-Za-z0-9_]+),([A-Za-z0-9_]+)$" parts "${hit}")
    if(CMAKE_MATCH_1 STREQUAL "TEST_P")
      list(APPEND patterns "*/${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*")
    else()
      list(APPEND patterns "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${out} "${patterns}" PARENT_SCOPE)
endfunction()

function(glim_add_test name)
  cmake_parse_arguments(T "GUI;X11;OWN_PROGRAM" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(own_main ${T_OWN_PROGRAM})
  set(uses_moc FALSE)
  set(patterns "")
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    file(READ ${path} text)
    if(text MATCHES "(^|\n)int main\\(")
      set(own_main TRUE)
    endif()
    if(text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
      set(uses_moc TRUE)
    endif()
    glim_test_patterns(found ${path})
    list(APPEND patterns ${found})
  endforeach()

  if(own_main)
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE glim_options GTest::gtest GTest::gtest_main ${GLIM_TEST_QT} ${T_LIBS})
    set(command ${name})
  else()
    if(NOT patterns)
      message(FATAL_ERROR "glim_add_test(${name}): no TEST, TEST_F or TEST_P found in ${T_SOURCES}")
    endif()
    # The folder's program, made by its first test.
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" folder "${folder}")
    set(program tests_${folder})
    if(NOT TARGET ${program})
      add_executable(${program} ${CMAKE_BINARY_DIR}/tests/glim_empty.cpp)
      set_target_properties(${program} PROPERTIES AUTOMOC OFF)
      target_link_libraries(${program} PRIVATE glim_options GTest::gtest GTest::gtest_main)
    endif()
    # Two files of one program must not define the same test: each would run
    # the other's.
    get_property(taken TARGET ${program} PROPERTY GLIM_TEST_PATTERNS)
    foreach(pattern IN LISTS patterns)
      if(pattern IN_LIST taken)
        message(FATAL_ERROR "glim_add_test(${name}): ${pattern} is defined twice in ${program}")
      endif()
    endforeach()
    set_property(TARGET ${program} APPEND PROPERTY GLIM_TEST_PATTERNS ${patterns})

    add_library(${name} OBJECT ${T_SOURCES})
    target_link_libraries(${name} PUBLIC glim_options GTest::gtest ${GLIM_TEST_QT} ${T_LIBS})
    target_link_libraries(${program} PRIVATE ${name})
    list(JOIN patterns ":" filter)
    set(command ${program} --gtest_filter=${filter})
    set_property(GLOBAL APPEND PROPERTY GLIM_TEST_FILTERS "${name} $<TARGET_FILE:${program}> ${filter}\n")
  endif()
  if(NOT uses_moc)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  # The helpers every test may use: fixtures, seams, the test application.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_precompile_headers(${name} REUSE_FROM glim_test_pch)

  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set(env "")
  if(T_GUI)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(GLIM_SANITIZE)
    list(APPEND env ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
                    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-system.supp:print_suppressions=0)
    # Bounds on the window thread's pauses allow for the sanitizers' own cost.
    list(APPEND env GLIM_TEST_SLOWDOWN=3)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_X11)
    set_tests_properties(${name} PROPERTIES LABELS x11)
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit)
  endif()
endfunction()

# After the last glim_add_test: the table of programs and filters, and the test
# that every test of a program is run by exactly one CTest test.
function(glim_check_test_filters)
  get_property(lines GLOBAL PROPERTY GLIM_TEST_FILTERS)
  string(REPLACE ";" "" lines "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/test-filters.txt CONTENT "${lines}")
  add_test(NAME test_test_filters
           COMMAND ${PROJECT_SOURCE_DIR}/tests/check-test-filters.sh ${CMAKE_BINARY_DIR}/tests/test-filters.txt)
  set_tests_properties(test_test_filters PROPERTIES LABELS unit TIMEOUT 60)
endfunction()
