# The shared test doubles of tests/<folder>/support/, compiled once into a
# static library that every test, replay and fuzz program links. Included by
# tests/CMakeLists.txt and tests/fuzz/CMakeLists.txt; whichever comes first
# defines it.
find_package(GTest REQUIRED)
if(NOT TARGET vor_test_support)
  file(GLOB_RECURSE VOR_TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*/support/*.cpp)
  add_library(vor_test_support STATIC ${VOR_TEST_SUPPORT})
  target_link_libraries(vor_test_support PUBLIC vor GTest::gtest)
  target_include_directories(vor_test_support PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(vor_test_support PRIVATE -Wall -Wextra)
endif()
