// The argument-form table as the registry fills it at start-up, and the
// method-form table: for each object value type 8 to 20 the form of every
// method that takes arguments.
//
// Block layouts of the forms built here (offsets in bytes):
//   1  number@0                  2  string@0           3  date@0
//   67 time@0                    4  condition@0, type2@1, type3@2, value2@3, value3@259
//   5  day@0 month@4 year@8 (32-bit)                   6  text@0 start@256 count@257
//   8  text@0 n@256              9  value1@0 value2@256 type@512
//   10 value@0 type@256 width@257 decimals@258        22 text1@0 text2@256
//   23 number@0 decimals@10 (32-bit)
//   98 text@0 separators@256 lines@512                 99 text@0 separators@256
//   100 text@0 separators@256 n@512                    101, 102 text@0 n@256 variable@266
//   109, 129 four strings        139, 111 two strings  110 cursor@0 text@256 file@512
//   153 lines@0 text@4           154 cursor@0 text@256 lines@512
//   112 name@0 attribute@256 value@512 type@768        113 cursor@0 value@256 type@512
//   135, 116 cursor@0 n@256      115, 136 text1@0 text2@256 n@512
//   114 cursor@0 kind@256 name@257 position@513
//   21 name@0 encoding@256   50 text@0   157 five strings@0..1279 encoding@1280
//   158 variable@0 options@4 159 heap text@0 (owned by the block) options@4
//   17 question@0 (heap text, owned) answer@4      151 message@0 (heap text, owned)
//   20 nothing-written flag@0 text@1 (19, 42, 43: see database_forms.h)
//   7, 11 to 16: see accounting_forms.h; 18, 73: see ask_value_forms.h
//   81, 83, 87, 90, 93, 97, 103 to 106, 122, 132, 143 strings from 0
//   80 text@0 (heap, owned) three strings@4   85 text@0 two strings@4
//   84 name@0 value@256 type@512              91 name@0 type@256 value@257
//   92 table@0 column@256 row@512 (32-bit) type@516 value@517
//   88 two strings, text lines@512            131 string, text lines@256
//   124 two strings, logical@512               134 two strings (second optional)
//   138 path@0 text lines@256 attributes@260   152 command@0 text lines@256 (or none)
//   107 accepted@0 (true when left out)        108 two dates@0, 2
//   119 job name@0 n@256                       49 transaction@0 n@4
//   117, 120 job name@0 text lines@256, 260    118, 121 job name@0 variables from 256
//   123 file name@0 mode@256 kind@257          27 code@0 mode@256 title given@257 title@258
//   128 strings@0, 256, 512 (the last optional) mail@768 list@772 (heap texts, owned)
//   130 request@0 (heap, owned) strings@4, 260 text lines@516, 520 (or none)
//   54, 62 field name@0 value@256 type@512     56 SQL text@0 (heap, owned)
//   75 two strings                             148 script table@0
//   52, 55, 61, 94 to 96: see database_forms.h; 33, 70, 133, 155: see dialog_forms.h;
//   144, 145, 147: see field_list_forms.h
//   output into a blank (numbers 10 bytes each, in the order written):
//   36 "!" written@0
//   39 line@0 count@10 (1)      41 X, Y, width, height@0 line width@40 (1)
//   40 X, Y@0 value@20 type@276 width@277 decimals@287 (255) bold@297 font@298
//   78 X, Y, width, height@0 file@40 centre@296 stretch@297 print only@298 angle@299
//   79 text@0 file@256 size@512 125 file@0 first, count, copies, target@256 first copy@296
//   126 ident@0 index@256 (32-bit)   127 value@0 type@256 ident@257 index@513
//   149 X, Y, width, height@0 name, caption, comment, event@40 font@1064
//   156 font@0 text@4 width variable@260 height variable@264 (or none)
//   32, 69 strings   34 two strings (second optional)   44 number   146 name
//   48 logical@0 (false when left out)         64 number@0 (1 when left out)
//   65 hours@0 minutes@10 seconds@20 (0 when left out)
//   66 name@0 value@256 type@512 comment@513   68 file name@0 option@256
//   63 library@0 function@256 string variable@512   74 name@0 value@256 type@512
#pragma once

#include <cstdint>

#include "script/compiler/builtin_descriptors.h"

// Every form of the registry but the chart's; false after freeing the
// table when one cannot be registered.
bool RegisterCompileForms();
bool FormTableFree();

// The method-form rows; a row exists for types with methods.
bool RegisterMethodForms();
bool ReleaseMethodForms();
bool SetMethodForm(ValueType type, int method, int formId);
// Row length of a type: the number of its methods (0: no row).
int MethodCount(ValueType type);
// nullptr for a method without arguments or outside the row.
const TArgumentForm* MethodForm(ValueType type, int method);
// The chart object's registration of its method forms, run between the
// rows of types 13 and 16; nullptr until the chart joins.
extern bool (*RegisterChartMethodForms)();

// Text 22086 with the names of the allowed types, as a run-time error.
void ReportArgumentTypeNotAllowed(TScriptContext* module, TypeSet allowed);

// Text ids of the form checks.
constexpr std::uint16_t TextArgumentTypeNotAllowed = 22086;
