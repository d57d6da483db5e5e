# String tables from text files.
#
#   lv_string_table(<target> <dir>...)
#
# Collects every *.txt file of the folders (UTF-8, one "id<TAB>text" a line;
# empty lines and lines starting with "#" are skipped) into one generated .rc
# STRINGTABLE (language neutral/default) and adds it to the target. Call it
# once per target with all its folders: Windows keeps strings in blocks of 16
# ids, so two resource files of one module must not share a block. In a text,
# backslash sequences are those of resource scripts ("\n", "\t", "\\"); a
# double quote is written as it stands. An id given twice is an error.
#
# Run as a script (cmake -P) it is the generator: -DLV_STRINGS_OUT=<rc>
# -DLV_STRINGS_INPUTS=<file>|<file>...
include_guard(GLOBAL)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.20)
  string(REPLACE "|" ";" inputs "${LV_STRINGS_INPUTS}")
  set(body "")
  set(seen "")
  foreach(input IN LISTS inputs)
    if(input STREQUAL "")
      continue()
    endif()
    file(READ "${input}" content)
    # Keep list separators and brackets of the texts away from CMake's lists.
    string(REPLACE ";" "@LV_SEMI@" content "${content}")
    string(REPLACE "[" "@LV_LBR@" content "${content}")
    string(REPLACE "]" "@LV_RBR@" content "${content}")
    string(REPLACE "\r" "" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(lineNo 0)
    foreach(line IN LISTS lines)
      math(EXPR lineNo "${lineNo} + 1")
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      if(NOT line MATCHES "^([0-9]+)\t(.*)$")
        message(FATAL_ERROR "${input}:${lineNo}: expected \"id<TAB>text\"")
      endif()
      set(id "${CMAKE_MATCH_1}")
      set(text "${CMAKE_MATCH_2}")
      math(EXPR id "${id}")
      if(id LESS 1 OR id GREATER 65534)
        message(FATAL_ERROR "${input}:${lineNo}: id ${id} out of range 1..65534")
      endif()
      if("|${id}|" IN_LIST seen)
        message(FATAL_ERROR "${input}:${lineNo}: id ${id} is given twice")
      endif()
      list(APPEND seen "|${id}|")
      string(REPLACE "\"" "\"\"" text "${text}")
      string(REPLACE "@LV_SEMI@" ";" text "${text}")
      string(REPLACE "@LV_LBR@" "[" text "${text}")
      string(REPLACE "@LV_RBR@" "]" text "${text}")
      string(APPEND body "  ${id}, \"${text}\"\n")
    endforeach()
  endforeach()
  set(rc "// Generated from the text files of the string table; do not edit.\n#pragma code_page(65001)\nLANGUAGE 0, 1\n")
  if(NOT body STREQUAL "")
    string(APPEND rc "STRINGTABLE\nBEGIN\n${body}END\n")
  endif()
  file(WRITE "${LV_STRINGS_OUT}" "${rc}")
  return()
endif()

set(LV_STRINGS_SCRIPT ${CMAKE_CURRENT_LIST_FILE} CACHE INTERNAL "")

function(lv_string_table target)
  set(inputs "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.txt)
    list(SORT found)
    list(APPEND inputs ${found})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_strings.rc)
  string(REPLACE ";" "|" joined "${inputs}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DLV_STRINGS_OUT=${out} "-DLV_STRINGS_INPUTS=${joined}" -P ${LV_STRINGS_SCRIPT}
    DEPENDS ${inputs} ${LV_STRINGS_SCRIPT}
    COMMENT "String table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
