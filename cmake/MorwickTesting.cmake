# GoogleTest comes from its sources where Debian ships them, so that the same
# build also works with a cross compiler; otherwise from an installed package.
if(MORWICK_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
  if(NOT TARGET GTest::gtest_main)
    set(MORWICK_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
    if(EXISTS "${MORWICK_GTEST_SOURCE}/CMakeLists.txt")
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
      add_subdirectory("${MORWICK_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    else()
      find_package(GTest REQUIRED)
    endif()
  endif()
endif()

# morwick_add_test(NAME SOURCES file... LIBS lib... [GUI])
# One test executable; every case is listed in CTest on its own. GUI tests run
# on Qt's offscreen platform so that they need no display.
function(morwick_add_test name)
  if(NOT MORWICK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  # The tests' own sources unoptimized: GoogleTest's macros make large
  # functions that take the optimizer twice as long as the parser, and the
  # code under test comes optimized from its libraries.
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_GUI)
    # Wine hands a program no QT_* variable; the tests' main picks offscreen
    # itself when none is set.
    set(env "QT_QPA_PLATFORM=offscreen")
    morwick_import_qt_plugins(${name})
  else()
    set(env "")
  endif()
  set_property(GLOBAL APPEND PROPERTY MORWICK_TEST_PROGRAMS "$<TARGET_FILE:${name}>")
  # NO_PRETTY_VALUES: a row's name is its name; GoogleTest's listing would
  # otherwise append "# GetParam() = " and the row's bytes to it, up to
  # 400-character test names in every line CTest prints.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()

# morwick_import_qt_plugins(TARGET)
# A static Qt (the Windows build) links only its default platform plugin; the
# tests and the smoke run also need the offscreen one.
function(morwick_import_qt_plugins target)
  if(WIN32 AND TARGET Qt6::QOffscreenIntegrationPlugin)
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
endfunction()

# morwick_write_test_programs()
# Writes test-programs.txt in the build folder: every test executable, one
# path per line. Under Wine a program's start costs more than most of its
# cases, so scripts/test-windows runs each program whole from this list.
function(morwick_write_test_programs)
  if(NOT MORWICK_BUILD_TESTS)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY MORWICK_TEST_PROGRAMS)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/test-programs.txt"
       CONTENT "$<JOIN:${programs},\n>\n")
endfunction()
