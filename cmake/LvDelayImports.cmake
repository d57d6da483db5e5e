# System DLLs that the programs need only for some commands (the common
# dialogs, the printer's paper list, sounds, version resources, transparent
# drawing, variants) are loaded on their first call instead of at process
# start. Under Wine each DLL a program imports costs noticeable start-up time,
# and the print spooler enumerates the printers as it loads (the common
# dialogs import it too).
#
# For each such DLL a small library is generated at configure time from the
# toolchain's own import library: for every function it exports, an import
# slot (__imp__<function>@<n>, the name a dllimport call goes through) that
# first points at a stub, and the plain entry (_<function>@<n>) that jumps
# through the slot. The stub loads the DLL once, looks the function up by
# name, puts its address into the slot and goes on into it, so later calls
# go straight to the DLL. The slots are ordinary data with base relocations,
# so a relocated program or DLL works (the toolchain's own delay-import
# libraries put theirs where the linker writes no relocations). A DLL or
# function that cannot be found ends the program with a message naming it,
# as Windows does for a missing import at start.
#
# Areas link delay_<name> instead of <name>; no target links both.

# lv_delay_stub(<object> <text>...): assembles one object of the library
# lv_delay_import is making (into its folder; added to its objects).
function(lv_delay_stub object)
  string(CONCAT stub_text ${ARGN})
  file(WRITE ${folder}/${object}.s "${stub_text}")
  execute_process(COMMAND ${CMAKE_C_COMPILER} -c ${folder}/${object}.s -o ${folder}/${object}.o
                  RESULT_VARIABLE as_result ERROR_VARIABLE as_errors)
  if(NOT as_result EQUAL 0)
    message(FATAL_ERROR "delay imports: the stub ${object} of ${dll} did not assemble: ${as_errors}")
  endif()
  list(APPEND objects ${folder}/${object}.o)
  set(objects ${objects} PARENT_SCOPE)
endfunction()

function(lv_delay_import name dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
                  OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${import_library}")
    message(FATAL_ERROR "delay imports: the toolchain has no import library lib${name}.a")
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${import_library}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "delay imports: ${CMAKE_NM} could not read ${import_library}")
  endif()
  # The import library's slots are named __imp__<function>@<argument bytes>.
  string(REGEX MATCHALL "[0-9a-fA-F]+ I __imp__[A-Za-z0-9_]+@[0-9]+" entries "${symbols}")
  set(functions "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[0-9a-fA-F]+ I __imp__" "" function "${entry}")
    list(APPEND functions "${function}")
  endforeach()
  list(REMOVE_DUPLICATES functions)
  list(LENGTH functions count)
  if(count EQUAL 0)
    message(FATAL_ERROR "delay imports: no functions found in ${import_library}")
  endif()

  # Made again only when the list of functions or this file changed.
  file(SHA1 ${CMAKE_CURRENT_FUNCTION_LIST_FILE} generator)
  string(SHA1 stamp "${dll};${functions};${generator}")
  set(folder ${CMAKE_BINARY_DIR}/delay_imports/${name})
  set(library ${CMAKE_BINARY_DIR}/delay_imports/lib${name}_delay.a)
  set(stamp_file ${CMAKE_BINARY_DIR}/delay_imports/${name}.stamp)
  set(old_stamp "")
  if(EXISTS ${stamp_file} AND EXISTS ${library})
    file(READ ${stamp_file} old_stamp)
  endif()
  if(old_stamp STREQUAL stamp)
    add_library(delay_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(delay_${name} PROPERTIES IMPORTED_LOCATION ${library})
    return()
  endif()
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})

  # One object per function, as in an import library, so that a program
  # takes only the functions it calls and a name another DLL exports too
  # does not clash; one more object loads the DLL and finds a function.
  set(objects "")
  set(resolve "__lv_delay_resolve_${name}")
  # On entry: [esp] the slot, [esp+4] the name, then the caller's return
  # address and arguments, untouched. eax, ecx and edx are free, as in any
  # call of a Windows function.
  lv_delay_stub(common
    "\t.section .rdata,\"dr\"\n.Ldll: .asciz \"${dll}\"\n"
    ".Lfailure: .asciz \"${dll}: the library or one of its functions could not be loaded\"\n"
    "\t.data\n\t.p2align 2\n.Lmodule: .long 0\n"
    "\t.text\n\t.globl ${resolve}\n${resolve}:\n"
    "\tmovl .Lmodule, %eax\n\ttestl %eax, %eax\n\tjnz 1f\n"
    "\tpushl $.Ldll\n\tcall *__imp__LoadLibraryA@4\n\ttestl %eax, %eax\n\tjz .Lfail\n\tmovl %eax, .Lmodule\n"
    "1:\tpushl 4(%esp)\n\tpushl %eax\n\tcall *__imp__GetProcAddress@8\n\ttestl %eax, %eax\n\tjz .Lfail\n"
    "\tpopl %ecx\n\tmovl %eax, (%ecx)\n\taddl $4, %esp\n\tjmp *%eax\n"
    ".Lfail:\n\tpushl $.Lfailure\n\tpushl $0\n\tcall *__imp__FatalAppExitA@8\n\tint3\n")
  foreach(function IN LISTS functions)
    string(REGEX REPLACE "@[0-9]+$" "" plain "${function}")
    lv_delay_stub(${plain}
      "\t.data\n\t.p2align 2\n\t.globl \"__imp__${function}\"\n\"__imp__${function}\": .long .Lstub\n"
      "\t.section .rdata,\"dr\"\n.Lname: .asciz \"${plain}\"\n"
      "\t.text\n\t.globl \"_${function}\"\n\"_${function}\": jmp *\"__imp__${function}\"\n"
      ".Lstub: pushl $.Lname\n\tpushl $\"__imp__${function}\"\n\tjmp ${resolve}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_AR} rcs ${library}.new ${objects} RESULT_VARIABLE ar_result)
  if(NOT ar_result EQUAL 0)
    message(FATAL_ERROR "delay imports: ${CMAKE_AR} could not make lib${name}_delay.a")
  endif()
  file(RENAME ${library}.new ${library})
  file(WRITE ${stamp_file} "${stamp}")
  add_library(delay_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_${name} PROPERTIES IMPORTED_LOCATION ${library})
endfunction()

lv_delay_import(comdlg32 comdlg32.dll)
lv_delay_import(winspool winspool.drv)
lv_delay_import(winmm winmm.dll)
lv_delay_import(version version.dll)
lv_delay_import(msimg32 msimg32.dll)
lv_delay_import(oleaut32 oleaut32.dll)
