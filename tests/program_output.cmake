# Runs the program plainly and with arguments and input; each run must print exactly the expected bytes.
file(READ ${EXPECTED} expected)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/program_input.txt "[t1] some input\n")

foreach(variant plain with_arguments_and_input)
  if(variant STREQUAL "plain")
    execute_process(COMMAND ${PROGRAM}
      INPUT_FILE /dev/null
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  else()
    execute_process(COMMAND ${PROGRAM} --help extra arguments
      INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/program_input.txt
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  endif()
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${variant}: exit status ${rc}, expected 0")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${variant}: standard error not empty:\n${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${variant}: output differs.\n--- expected\n${expected}--- got\n${out}")
  endif()
endforeach()
message(STATUS "program output matches byte for byte")
