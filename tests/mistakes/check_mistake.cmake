# Compiles one mistake snippet twice, syntax only: with KVT_FIXED it must compile, without it must fail, and the first error line must hold the hint the snippet's `// expect:` line gives.
# Variables: COMPILER, FLAGS (a list), INCLUDE (the source tree), SOURCE.
file(READ ${SOURCE} text)
string(REGEX MATCH "\n// expect: [^\n]*" expect_line "${text}")
if(NOT expect_line)
  message(FATAL_ERROR "${SOURCE} has no // expect: line")
endif()
string(REPLACE "\n// expect: " "" expected "${expect_line}")

set(compile ${COMPILER} -std=c++17 ${FLAGS} -fsyntax-only -fdiagnostics-color=never -I${INCLUDE} ${SOURCE})

execute_process(COMMAND ${compile} -DKVT_FIXED RESULT_VARIABLE fixed_rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT fixed_rc EQUAL 0)
  message(FATAL_ERROR "the fixed form of ${SOURCE} does not compile:\n${out}${err}")
endif()

execute_process(COMMAND ${compile} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles, but it is a mistake")
endif()
string(REGEX MATCH "[^\n]*error:[^\n]*" first_error "${out}${err}")
string(FIND "${first_error}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the first error line of ${SOURCE} is\n${first_error}\nnot the hint\n${expected}\nThe whole output:\n${out}${err}")
endif()
