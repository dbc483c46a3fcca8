# Run by CTest: the objects compiled for AVX2 (*_avx2.cpp.o, joined by "|"
# in OBJECTS) define no weak function. An inline function of a header that
# such a file emits out of line is compiled for AVX2 too, and the linker may
# keep that copy for every caller in the program, also on processors
# without AVX2. Weak and unique data (constants, the exception
# personality's reference) hold no instructions and may stay.
string(REPLACE "|" ";" objects "${OBJECTS}")
set(checked 0)
foreach(object IN LISTS objects)
  if(NOT object MATCHES "_avx2\\.cpp\\.o$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND nm -C --defined-only "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm could not read ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]* W ")
      message(FATAL_ERROR "${object} defines a weak function: ${line}")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no AVX2 object among the library's objects")
endif()
message(STATUS "${checked} AVX2 objects define no weak function")
