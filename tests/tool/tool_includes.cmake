# The tool reaches the library through the public headers, the facade and
# the number text only: every quoted include of tools/ names a file of
# tools/ itself, of include/, of src/facade/ or of src/text/.
file(GLOB sources ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    if(NOT EXISTS ${ROOT}/tools/${name} AND NOT EXISTS ${ROOT}/include/${name}
       AND NOT EXISTS ${ROOT}/src/facade/${name} AND NOT EXISTS ${ROOT}/src/text/${name})
      get_filename_component(file ${source} NAME)
      list(APPEND faults "tools/${file}: ${name}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "the tool includes headers behind the facade:\n  ${text}")
endif()
