# The sources keep one layout (.clang-format at the top); a change that breaks
# it fails here rather than in the next engineer's diff.
find_program(ZELBO_CLANG_FORMAT clang-format)
if(ZELBO_CLANG_FORMAT)
  add_test(NAME Style.SourcesFollowClangFormat
           COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${ZELBO_CLANG_FORMAT} -DROOT=${PROJECT_SOURCE_DIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckFormat.cmake)
endif()
