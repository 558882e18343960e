# Reads the shared library's dynamic symbol table and fails unless the
# symbols it defines are exactly LoadFile, getGPS and getMas.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "LoadFile;getGPS;getMas")
  message(FATAL_ERROR "dynamic symbols defined: '${names}', expected exactly LoadFile;getGPS;getMas")
endif()
message(STATUS "exports: ${names}")
