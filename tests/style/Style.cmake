# The sources keep one layout (.clang-format at the top); a change that breaks
# it fails here rather than in the next engineer's diff.
find_program(ZELBO_CLANG_FORMAT clang-format)
if(ZELBO_CLANG_FORMAT)
  add_test(NAME Style.SourcesFollowClangFormat
           COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${ZELBO_CLANG_FORMAT} -DROOT=${PROJECT_SOURCE_DIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckFormat.cmake)
endif()

# Functions in the two widget layers stay short enough to read top to bottom.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Style.FunctionLengthScanner
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_check_function_length.py)
  add_test(NAME Style.ShortFunctionsInWidgetLayers
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_function_length.py --max 60
                   ${PROJECT_SOURCE_DIR}/src/designer ${PROJECT_SOURCE_DIR}/src/screens)
endif()
