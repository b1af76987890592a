# The designer end to end: the desktop program on a virtual X display, driven
# through the accessibility bus and real pointer events.
add_test(NAME designer_e2e
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/designer/e2e/designer_e2e.sh $<TARGET_FILE:zelbo>
                 ${CMAKE_CURRENT_BINARY_DIR}/designer-e2e)
set_tests_properties(designer_e2e PROPERTIES
  TIMEOUT 300
  # One program on a virtual display at a time: xvfb-run -a can hand two
  # runs the same display, and the pointer then lands in the other window.
  RESOURCE_LOCK virtual_display
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
