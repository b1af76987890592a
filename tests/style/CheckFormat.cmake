file(GLOB_RECURSE sources ${ROOT}/src/*.cpp ${ROOT}/src/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Not formatted with clang-format -i:\n${out}")
endif()
