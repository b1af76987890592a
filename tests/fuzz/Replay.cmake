# Every fuzz target is also built with an ordinary main that runs each kept
# input of its folder under tests/data/fuzz once, so the test build (any
# compiler, with the sanitizers) replays all seeds and past findings.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)
add_library(zelbo_fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/FuzzReplayMain.cpp)
target_link_libraries(zelbo_fuzz_replay_main PRIVATE Qt6::Core)
foreach(entry IN LISTS ZELBO_FUZZ_TARGETS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 layer)
  add_executable(replay_${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp $<TARGET_OBJECTS:zelbo_fuzz_replay_main>)
  target_link_libraries(replay_${name} PRIVATE ${layer} Qt6::Gui)
  add_test(NAME FuzzReplay.${name} COMMAND replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${name})
  set_tests_properties(FuzzReplay.${name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endforeach()
