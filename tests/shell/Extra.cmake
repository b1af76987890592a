# The desktop check: the program under a virtual X display (xvfb-run), with a
# screenshot of its jobs screen checked for a drawn window.
add_executable(zelbo_xshot ${CMAKE_CURRENT_SOURCE_DIR}/shell/xvfb/xshot.cpp)
target_link_libraries(zelbo_xshot PRIVATE Qt6::Gui)
add_dependencies(zelbo_xshot zelbo)
add_test(NAME shell_xvfb_screenshot
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/xvfb_check.sh $<TARGET_FILE:zelbo>
                 $<TARGET_FILE:zelbo_xshot> ${CMAKE_CURRENT_BINARY_DIR}/xvfb-jobs-screen.png)
set_tests_properties(shell_xvfb_screenshot PROPERTIES
  TIMEOUT 150
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
