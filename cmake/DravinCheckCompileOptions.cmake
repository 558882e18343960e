# Every target compiled from this tree's C or C++ sources takes the shared
# options (dravin_compile_options): a target that misses them could contract
# a*b+c into a fused multiply-add on ARM and change the bits.  Targets that
# copy another target's options by generator expression count as having them.
function(dravin_check_compile_options dir)
  set(missing "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp)$")
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(sources AND NOT "${options}" MATCHES "-ffp-contract=off|\\$<TARGET_PROPERTY:")
      list(APPEND missing ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    # Third-party sources built here (GoogleTest in a cross build) are not ours.
    if(sub MATCHES "^${PROJECT_SOURCE_DIR}/")
      dravin_check_compile_options(${sub})
      list(APPEND missing ${DRAVIN_TARGETS_WITHOUT_OPTIONS})
    endif()
  endforeach()
  set(DRAVIN_TARGETS_WITHOUT_OPTIONS ${missing} PARENT_SCOPE)
endfunction()

dravin_check_compile_options(${PROJECT_SOURCE_DIR})
if(DRAVIN_TARGETS_WITHOUT_OPTIONS)
  message(FATAL_ERROR "targets without dravin_compile_options (no -ffp-contract=off): "
                      "${DRAVIN_TARGETS_WITHOUT_OPTIONS}")
endif()
