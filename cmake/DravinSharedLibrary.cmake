# A shared library whose exports come from a list file, one name a line in
# ordinal order: the list makes the version script (Linux) and the .def file
# (Windows), and goes into the variable <target>_EXPORTS of the caller's
# parent scope for the export checks.
#
#   dravin_shared_library(<target> LIST <file> DLL <name>.dll)
#
# The DLL is linked with the GCC runtime and the C++ library inside, so that
# it needs only KERNEL32 and the C runtime DLL; nothing else is exported.
function(dravin_shared_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIST;DLL" "")
  file(STRINGS ${arg_LIST} names REGEX "^[A-Za-z_]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_LIST})
  file(RELATIVE_PATH from ${PROJECT_SOURCE_DIR} ${arg_LIST})
  set(map_text "/* Generated from ${from}. */\n{\n  global:\n")
  set(def_text "; Generated from ${from}.\nLIBRARY ${arg_DLL}\nEXPORTS\n")
  set(ordinal 0)
  foreach(name IN LISTS names)
    math(EXPR ordinal "${ordinal} + 1")
    string(APPEND map_text "    ${name};\n")
    string(APPEND def_text "    ${name} @${ordinal}\n")
  endforeach()
  string(APPEND map_text "  local:\n    *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  file(CONFIGURE OUTPUT ${map} CONTENT "${map_text}")
  file(CONFIGURE OUTPUT ${def} CONTENT "${def_text}")
  set(${target}_EXPORTS ${names} PARENT_SCOPE)

  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  set_target_properties(${target} PROPERTIES
    LINKER_LANGUAGE CXX
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  if(WIN32)
    target_sources(${target} PRIVATE ${def})
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE
      -static-libgcc -static-libstdc++
      "LINKER:--exclude-all-symbols"
      "LINKER:--no-undefined")
  else()
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${map}"
      "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    target_link_libraries(${target} PRIVATE m)
  endif()
endfunction()
