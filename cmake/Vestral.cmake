# vestral_module(<name> DEPS <targets...> [PCH_QT])
# One static library per folder: every .cpp of the folder and its sub-folders
# except *_test.cpp.
# Tests: every *_test.cpp (plus files under testsupport/) go into <name>_tests,
# registered with CTest one test case at a time.
function(vestral_module name)
  cmake_parse_arguments(VM "PCH_QT" "" "DEPS;TEST_DEPS" ${ARGN})
  # Sub-folders by family (tables/<family>/, relay/pages/) belong to the
  # folder's library; testsupport/, testpeers/ and programmes/ never do.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  set(testsupport ${srcs})
  list(FILTER testsupport INCLUDE REGEX "/testsupport/")
  list(FILTER srcs EXCLUDE REGEX "/(testsupport|testpeers|programmes)/")
  list(FILTER tests EXCLUDE REGEX "/(testsupport|testpeers|programmes)/")
  list(REMOVE_ITEM srcs ${tests} "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")

  if(NOT srcs)
    # A layer with no code yet still passes its dependencies on.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} INTERFACE ${VM_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC ${VM_DEPS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VESTRAL_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  if(VM_PCH_QT)
    target_precompile_headers(${name} PRIVATE <string> <vector> <map> <memory> <functional> <QtCore>)
  else()
    target_precompile_headers(${name} PRIVATE <string> <vector> <map> <memory> <functional>)
  endif()

  if(VESTRAL_TESTS AND tests)
    add_executable(${name}_tests ${tests} ${testsupport})
    target_link_libraries(${name}_tests PRIVATE ${name} ${VM_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ${VESTRAL_UNITY} UNITY_BUILD_BATCH_SIZE 16)
    target_compile_definitions(${name}_tests PRIVATE
      VESTRAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VESTRAL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
  endif()
endfunction()
