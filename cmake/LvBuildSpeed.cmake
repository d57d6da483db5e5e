# Build speed for the whole tree, applied to every target once all areas are
# added (the areas' own CMakeLists stay as they are):
# - precompiled headers: windows.h and the standard headers most units
#   include (lv_precompiled.h), and GoogleTest's header in test programs,
#   compiled once for each kind of target instead of once per unit;
# - test programs compiled with less optimisation (LV_TEST_OPTIMIZATION): their
#   own code is never the hot part, and GoogleTest's macros expand to much
#   code that -O3 spends most of a test unit's time on. The libraries and
#   programs under test keep the build type's flags;
# - unity builds: a target's units compiled a batch at a time as one unit, so
#   the templates and inline functions they share are compiled once per batch.
#   Names local to a unit (anonymous namespace, static) must then differ
#   between the units of a target: name such a helper after what it does.
# LV_PCH=OFF turns the precompiled headers off (to compare, or to find a unit
# that forgot an include of its own); LV_UNITY=OFF the unity builds (to
# compare, or to see which unit a compile error comes from).
option(LV_PCH "Precompiled headers for the targets of the tree" ON)
option(LV_UNITY "Unity builds for the targets of the tree" ON)

# Units per batch: larger batches save more CPU but leave fewer jobs to run
# side by side and rebuild more after a change to one unit.
set(LV_UNITY_BATCH_SIZE 8 CACHE STRING "Units compiled together in a unity build")

# Targets whose units cannot share one unit, each with the reason (none now).
set(LV_UNITY_APART)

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

# lv_defines_unicode(<out> <target>): whether the target is compiled for
# UTF-16 (UNICODE defined by itself or by a library it links), which changes
# what windows.h declares.
function(lv_defines_unicode out target)
  set(pending ${target})
  set(seen)
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(defines)
    set(libs)
    if(current STREQUAL target)
      get_target_property(defines ${current} COMPILE_DEFINITIONS)
      get_target_property(libs ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface_defines ${current} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(interface_libs ${current} INTERFACE_LINK_LIBRARIES)
    foreach(define IN LISTS defines interface_defines)
      if(define STREQUAL "UNICODE")
        set(found TRUE)
      endif()
    endforeach()
    foreach(lib IN LISTS libs interface_libs)
      if(lib AND NOT lib MATCHES "-NOTFOUND$")
        list(APPEND pending ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# lv_precompiled_host(<out> <tests> <unicode>): the target that builds the
# precompiled header for one kind of target (program or test program, ANSI or
# UTF-16); every target of that kind reuses it. One header per kind instead of
# one per target: each is over 100 MB.
function(lv_precompiled_host out tests unicode)
  set(host lv_precompiled)
  if(tests)
    string(APPEND host _tests)
  endif()
  if(unicode)
    string(APPEND host _unicode)
  endif()
  if(NOT TARGET ${host})
    set(source ${CMAKE_BINARY_DIR}/lv_precompiled_host.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Only the unit that builds the precompiled headers.\n")
    endif()
    add_library(${host} OBJECT ${source})
    set(headers ${CMAKE_SOURCE_DIR}/cmake/lv_precompiled.h)
    if(tests)
      target_link_libraries(${host} PRIVATE GTest::gtest)
      if(LV_TEST_OPTIMIZATION)
        target_compile_options(${host} PRIVATE ${LV_TEST_OPTIMIZATION})
      endif()
      list(APPEND headers <gtest/gtest.h>)
    endif()
    if(unicode)
      target_compile_definitions(${host} PRIVATE UNICODE _UNICODE)
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  set(${out} ${host} PARENT_SCOPE)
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
    lv_cxx_unit_count(units ${target})
    if(LV_UNITY AND units GREATER 1 AND NOT target IN_LIST LV_UNITY_APART)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LV_UNITY_BATCH_SIZE})
      # GCC takes the units included into a batch for headers and warns that
      # a test of a fixture in an anonymous namespace derives from a type of
      # internal linkage, which is only so inside a header.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    if(LV_PCH)
      if(units GREATER_EQUAL LV_PCH_MIN_UNITS)
        lv_defines_unicode(unicode ${target})
        lv_precompiled_host(host ${test_program} ${unicode})
        target_precompile_headers(${target} REUSE_FROM ${host})
      endif()
    endif()
  endforeach()
endfunction()
