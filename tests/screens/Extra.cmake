# The platform screens end to end: the desktop program on a virtual X display
# against the fake platform server, driven through the accessibility bus and
# real keyboard and pointer events.
if(TARGET zelbo_fake_platform_server)
  add_test(NAME screens_platform_e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screens/e2e/screens_e2e.sh $<TARGET_FILE:zelbo>
                   $<TARGET_FILE:zelbo-cli> $<TARGET_FILE:zelbo_fake_platform_server>
                   ${CMAKE_CURRENT_BINARY_DIR}/screens-e2e)
  set_tests_properties(screens_platform_e2e PROPERTIES
    TIMEOUT 300
    # One program on a virtual display at a time: xvfb-run -a can hand two
    # runs the same display, and the pointer then lands in the other window.
    RESOURCE_LOCK virtual_display
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()

# The review after a local export from the menu, end to end on a virtual display.
if(TARGET zelbo)
  add_test(NAME screens_review_e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_on_xvfb.sh ${CMAKE_CURRENT_BINARY_DIR}/review-e2e 260
                   ${CMAKE_CURRENT_SOURCE_DIR}/screens/e2e/review_e2e.py $<TARGET_FILE:zelbo> $<TARGET_FILE:zelbo-cli>)
  set_tests_properties(screens_review_e2e PROPERTIES
    TIMEOUT 300
    RESOURCE_LOCK virtual_display
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()

# The local export from the side menu to the finished PDF, with a screenshot of
# every screen at the window's default size (kept under export-e2e/shots).
if(TARGET zelbo)
  add_test(NAME screens_export_e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_on_xvfb.sh ${CMAKE_CURRENT_BINARY_DIR}/export-e2e 340
                   ${CMAKE_CURRENT_SOURCE_DIR}/screens/e2e/export_e2e.py $<TARGET_FILE:zelbo> $<TARGET_FILE:zelbo-cli>)
  set_tests_properties(screens_export_e2e PROPERTIES
    TIMEOUT 360
    RESOURCE_LOCK virtual_display
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()

# The task-bar progress heard on a session bus of its own.
if(TARGET tests_screens)
  add_test(NAME screens_taskbar_dbus
           COMMAND dbus-run-session -- $<TARGET_FILE:tests_screens> --gtest_filter=TaskbarProgress.*)
  set_tests_properties(screens_taskbar_dbus PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()
