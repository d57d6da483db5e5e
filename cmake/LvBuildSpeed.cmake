# Build speed for the whole tree, applied to every target once all areas are
# added (the areas' own CMakeLists stay as they are):
# - precompiled headers: windows.h and the standard headers most units
#   include (lv_precompiled.h), and GoogleTest's header in test programs,
#   compiled once per target instead of once per unit;
# - test programs compiled with less optimisation (LV_TEST_OPTIMIZATION): their
#   own code is never the hot part, and GoogleTest's macros expand to much
#   code that -O3 spends most of a test unit's time on. The libraries and
#   programs under test keep the build type's flags.
# LV_PCH=OFF turns the precompiled headers off (to compare, or to find a unit
# that forgot an include of its own).
option(LV_PCH "Precompiled headers for the targets of the tree" ON)

set(LV_TEST_OPTIMIZATION "-O1" CACHE STRING "Optimisation of the test programs' own units (empty: the build type's)")

# A target with fewer C++ units than this gains nothing from a header of its
# own: building the header costs about as much as one unit.
set(LV_PCH_MIN_UNITS 3)

# lv_tree_targets(<out> <dir>): the build-system targets of a folder and of
# the folders below it.
function(lv_tree_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lv_tree_targets(sub_targets ${sub})
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# lv_cxx_unit_count(<out> <target>): the target's own C++ source files.
function(lv_cxx_unit_count out target)
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cxx|cc)$")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(lv_speed_up_tree)
  lv_tree_targets(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # GoogleTest's own libraries are built as Debian ships them.
    get_target_property(dir ${target} SOURCE_DIR)
    string(FIND "${dir}" "${CMAKE_SOURCE_DIR}" inside)
    if(NOT inside EQUAL 0)
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    set(test_program FALSE)
    if("GTest::gtest" IN_LIST libs)
      set(test_program TRUE)
    endif()
    if(test_program AND LV_TEST_OPTIMIZATION)
      target_compile_options(${target} PRIVATE ${LV_TEST_OPTIMIZATION})
    endif()
    if(LV_PCH)
      lv_cxx_unit_count(units ${target})
      if(units GREATER_EQUAL LV_PCH_MIN_UNITS)
        set(headers ${CMAKE_SOURCE_DIR}/cmake/lv_precompiled.h)
        if(test_program)
          list(APPEND headers <gtest/gtest.h>)
        endif()
        target_precompile_headers(${target} PRIVATE ${headers})
      endif()
    endif()
  endforeach()
endfunction()
