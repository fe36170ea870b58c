# Runs a tool and fails unless its standard output equals a file.
#   cmake -DCOMMAND="tool;arg;..." -DEXPECTED=file -P CompareOutput.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE output RESULT_VARIABLE result)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${COMMAND} exited with ${result}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the output differs from ${EXPECTED}:\n${output}")
endif()
