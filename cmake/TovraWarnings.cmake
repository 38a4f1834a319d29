# Warnings and sanitizers shared by every target of the project.
if(MSVC)
  # Arabic literals are UTF-8 in the sources.
  add_compile_options(/utf-8 /W4)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
endif()
if(TOVRA_WERROR)
  add_compile_options(-Werror)
endif()
if(TOVRA_SANITIZE)
  # Every undefined-behaviour check but two: a null dereference already stops the program with
  # AddressSanitizer's report of where, and x86 reads misaligned data without fault. Those two
  # checks were a quarter of the build's compile time.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the subfolders that exist, so a layer can land before the ones above it.
function(tovra_add_existing_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# One GoogleTest executable per library: tovra_add_test(NAME sources... LIBS libs...)
function(tovra_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # The time zone and the offscreen platform are pinned inside every test executable
  # (tests/support/test_environment.cpp), so the tests pass however they are started.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  # The platform's fakes (failing file systems, printing, sound) are for tests only.
  target_link_libraries(${name} PRIVATE ${T_LIBS} $<TARGET_NAME_IF_EXISTS:tovra_platform_fakes> Qt6::Core
    GTest::gtest GTest::gmock GTest::gtest_main)
  tovra_speed_up(${name} TESTS)
  # Shared by the tests' own sources, e.g. build_flavour.h.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT MSVC AND NOT WIN32)
    # A test program starts once per suite: as a position-independent executable it spent
    # most of a start applying millions of relocations (a second of processor a start under
    # the sanitizers). Its objects are position-independent already; only the link changes.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # CTest tests of a few suites each, listed once the program is built; suites that take long
  # (TOVRA_ALONE_SUITES, a list set in the folder) have a test each; tests that stall a server
  # every other test shares (TOVRA_SERIAL_TESTS, a GoogleTest pattern set in the folder) run
  # alone, with no other test beside them.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D CTEST_FILE=${ctest_file}
      -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} "-D SERIAL=${TOVRA_SERIAL_TESTS}"
      "-D ALONE=${TOVRA_ALONE_SUITES}"
      -P ${PROJECT_SOURCE_DIR}/cmake/TovraTestSuites.cmake
    BYPRODUCTS ${ctest_file} VERBATIM)
  # CTest reads the list through a file that exists before the program does.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file} "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A layer's library from every source under its folder: tovra_add_library(NAME DEPS...).
# A layer with no sources yet is an interface library, so the layers above still link.
function(tovra_add_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
    tovra_speed_up_over(${name} ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# One test executable from every *_test.cpp under the folder: tovra_add_tests(NAME LIBS...).
# A subfolder with a CMakeLists.txt of its own builds its own executable and is left out.
function(tovra_add_tests name)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB_RECURSE own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS own_lists)
    get_filename_component(own_dir ${list} DIRECTORY)
    list(FILTER tests EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  if(tests)
    tovra_add_test(${name} SOURCES ${tests} LIBS ${ARGN})
  endif()
endfunction()
