# Reads the shared library's symbol tables.  Fails unless the dynamic table
# defines exactly the functions LoadFile, getGPS and getMas, and unless the
# library holds no static initialiser or finaliser of its own: loading and
# unloading it must run none of its code.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(symbols "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>": keep "<type> <name>".
  string(REGEX REPLACE "^[0-9a-fA-F]+ +" "" symbol "${line}")
  list(APPEND symbols "${symbol}")
endforeach()
list(SORT symbols)
if(NOT symbols STREQUAL "T LoadFile;T getGPS;T getMas")
  message(FATAL_ERROR "dynamic symbols defined: '${symbols}'; expected exactly the functions LoadFile, getGPS, getMas")
endif()

execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE all RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_[ID]_[A-Za-z0-9_.]*" initialisers "${all}")
if(initialisers)
  message(FATAL_ERROR "static initialisers or finalisers in the library: ${initialisers}")
endif()
message(STATUS "exports: ${symbols}; no static initialisers")
