# vestral_module(<name> [SOURCES <files...>] DEPS <targets...> [TEST_DEPS <targets...>] [PCH_QT])
# One static library per folder: every .cpp of the folder and its sub-folders
# except *_test.cpp, or only the SOURCES given (a folder split into several
# libraries; its tests then come from vestral_module_tests).
# Tests: every *_test.cpp (plus files under testsupport/) go into <name>_tests,
# registered with CTest one test case at a time.
function(vestral_module name)
  cmake_parse_arguments(VM "PCH_QT" "" "DEPS;TEST_DEPS;SOURCES" ${ARGN})
  if(VM_SOURCES)
    set(srcs "")
    foreach(f ${VM_SOURCES})
      list(APPEND srcs "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
  else()
    # Sub-folders by family (tables/<family>/, relay/pages/) belong to the
    # folder's library; testsupport/, testpeers/ and programmes/ never do.
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER srcs EXCLUDE REGEX "(/(testsupport|testpeers|programmes)/|_test\\.cpp$)")
    list(REMOVE_ITEM srcs "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
  endif()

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

  if(NOT VM_SOURCES)
    vestral_module_tests(${name} DEPS ${name} ${VM_TEST_DEPS})
  endif()
endfunction()

# vestral_module_tests(<name> DEPS <targets...>)
# The folder's one test executable <name>_tests, linked to the libraries given.
function(vestral_module_tests name)
  cmake_parse_arguments(VT "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(GLOB_RECURSE testsupport CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER testsupport INCLUDE REGEX "/testsupport/")
  list(FILTER tests EXCLUDE REGEX "/(testsupport|testpeers|programmes)/")
  if(NOT VESTRAL_TESTS OR NOT tests)
    return()
  endif()
  # Leak suppressions of the third-party libraries, for every test executable.
  list(APPEND testsupport "${PROJECT_SOURCE_DIR}/platform/testsupport/FuitesTiers.cpp"
    "${PROJECT_SOURCE_DIR}/platform/testsupport/EtatEssai.cpp")
  list(REMOVE_DUPLICATES testsupport)
  add_executable(${name}_tests ${tests} ${testsupport})
  target_link_libraries(${name}_tests PRIVATE ${VT_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ${VESTRAL_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  target_compile_definitions(${name}_tests PRIVATE
    VESTRAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VESTRAL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endfunction()
