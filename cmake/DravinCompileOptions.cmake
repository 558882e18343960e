# Options every Dravin target shares.  The arithmetic must come out to the
# bit on every platform: IEEE double throughout (SSE2, never x87 on 32-bit
# x86), no fused multiply-add, no fast-math.
function(dravin_compile_options target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -ffp-contract=off>
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -ffp-contract=off>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()

# Options of every library object (the core, the exports, the grid API):
# position-independent, hidden, without exceptions or run-time type
# information, so that nothing can cross the C boundary.  BUILDING names the
# define that marks the library's own compile (DRAVIN_BUILDING by default:
# dravin.h's exports; the grid API's is DRAVIN_GRID_BUILDING).
function(dravin_library_options target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BUILDING" "")
  if(NOT arg_BUILDING)
    set(arg_BUILDING DRAVIN_BUILDING)
  endif()
  target_compile_definitions(${target} PRIVATE ${arg_BUILDING} _FILE_OFFSET_BITS=64)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-exceptions -fno-rtti>)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  dravin_compile_options(${target})
endfunction()
