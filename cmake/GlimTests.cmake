find_package(GTest REQUIRED)
include(GoogleTest)

# glim_add_test(NAME SOURCES... LIBS... [GUI] [X11] [TIMEOUT s])
#   tests/support is on the include path of every test
#   GUI : runs on the offscreen platform
#   X11 : needs a real X server with a window manager; labelled "x11" and run by
#         scripts/run-tests under Xvfb + openbox
function(glim_add_test name)
  cmake_parse_arguments(T "GUI;X11" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE glim_options GTest::gtest GTest::gtest_main ${T_LIBS})
  # The helpers every test may use: fixtures, seams, the test application.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "")
  if(T_GUI)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(GLIM_SANITIZE)
    list(APPEND env LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-system.supp:print_suppressions=0)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_X11)
    set_tests_properties(${name} PROPERTIES LABELS x11)
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit)
  endif()
endfunction()
