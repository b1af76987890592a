# The fake photo platform: a library for the platform and command-line tests,
# and a small server program for the comparison scripts in bench/.
add_library(zelbo_fake_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FakePlatform.cpp ${CMAKE_CURRENT_LIST_DIR}/FakePlatform.h)
target_include_directories(zelbo_fake_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zelbo_fake_platform PUBLIC zelbo_core Qt6::Network ZLIB::ZLIB)
target_compile_definitions(zelbo_fake_platform PRIVATE
  ZELBO_FAKE_PLATFORM_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../data/platform")

if(TARGET tests_platform)
  target_link_libraries(tests_platform PRIVATE zelbo_fake_platform)
endif()
if(TARGET tests_cli)
  target_link_libraries(tests_cli PRIVATE zelbo_fake_platform)
endif()
if(TARGET tests_screens)
  target_link_libraries(tests_screens PRIVATE zelbo_fake_platform)
endif()
# The settings dialog tests the platform connection it is given.
if(TARGET tests_shell)
  target_link_libraries(tests_shell PRIVATE zelbo_fake_platform)
endif()

if(ZELBO_BUILD_BENCH OR ZELBO_BUILD_TESTS)
  add_executable(zelbo_fake_platform_server ${CMAKE_CURRENT_LIST_DIR}/FakePlatformServer.cpp)
  target_link_libraries(zelbo_fake_platform_server PRIVATE zelbo_fake_platform)
endif()
