# Runs the demonstration program and requires its exact standard output, an empty
# standard error and exit status 0.
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(READ "${EXPECTED}" expected)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "demo exited with ${status}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "demo wrote to standard error:\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "demo output differs.\n--- expected\n${expected}--- got\n${out}")
endif()
