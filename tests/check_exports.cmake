# Reads the shared library's symbol tables.  Fails unless the dynamic table
# defines exactly the functions of the export list (EXPORTS, names separated
# by commas, from src/exports/exports.txt), unless the public header
# (HEADER) declares exactly those, and unless the library holds no static initialiser or
# finaliser of C++ objects: loading it must run none of its code (the grid
# library's one unload function, a plain one, joins its threads).
# MACRO names the header's export macros (DRAVIN: DRAVIN_API, DRAVIN_CALL);
# TOOL_ONLY, names separated by commas, are functions the library must not
# hold (by default what only the tool and the tests of libDravin call).
if(NOT DEFINED MACRO)
  set(MACRO DRAVIN)
endif()
if(NOT DEFINED TOOL_ONLY)
  set(TOOL_ONLY exactInverse acceptedRange lastAccepted encodeGridHeader encodeGridRecord
                loadGridFromMemory interpolateOffset subdivisionIndex)
  list(JOIN TOOL_ONLY "," TOOL_ONLY)
endif()
string(REPLACE "," ";" TOOL_ONLY "${TOOL_ONLY}")
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
list(TRANSFORM EXPORTS PREPEND "T " OUTPUT_VARIABLE expected)
list(SORT expected)
set(listed ${EXPORTS})
list(SORT listed)

# HEADER may name several headers, separated by commas.
string(REPLACE "," ";" HEADER "${HEADER}")
set(header "")
foreach(h IN LISTS HEADER)
  file(READ ${h} text)
  string(APPEND header "${text}")
endforeach()
string(REGEX MATCHALL "${MACRO}_API[^;(]*${MACRO}_CALL +[A-Za-z_][A-Za-z0-9_]*" declarations "${header}")
list(TRANSFORM declarations REPLACE ".*${MACRO}_CALL +" "" OUTPUT_VARIABLE declared)
list(SORT declared)
if(NOT declared STREQUAL listed)
  message(FATAL_ERROR "the header declares '${declared}'; the export list is '${listed}'")
endif()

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
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "dynamic symbols defined: '${symbols}'; expected exactly '${expected}'")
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

# What only the tool and the tests call stays out of the library.
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE demangled RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -C failed on ${LIBRARY}")
endif()
foreach(name IN LISTS TOOL_ONLY)
  string(FIND "${demangled}" "dravin::${name}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the library holds dravin::${name}, which only the tool uses")
  endif()
endforeach()
