# The reading of a DLL's import table (cmake/DllRuntime.cmake) over the
# outputs of the tools that print it, the runtime each set of imports
# stands for, and what a Visual Studio build takes of what the user asks
# for: the runtime and the standard library's layout. cmake -P
# dll_runtime_test.cmake.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DllRuntime.cmake)

function(check what got expected)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${what}: got '${got}', expected '${expected}'")
  endif()
endfunction()

# GNU objdump -p: tab-indented lines among the rest of the headers.
set(objdump [[
The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
	DLL Name: KERNEL32.dll
	vma:  Hint/Ord Member-Name Bound-To
	DLL Name: MSVCP140.dll
	DLL Name: VCRUNTIME140.dll
The Export Tables (interpreted .edata section contents)
	DLL Name: not-an-import
]])
# llvm-objdump -p: blank-indented.
set(llvm_objdump "  DLL Name: KERNEL32.dll\r\n  DLL Name: libstdc++-6.dll\r\n")
# dumpbin /nologo /dependents: the names below their heading, up to the
# summary; the file's own path, also a .dll, is no import.
set(dumpbin [[

Dump of file C:\VR815 SDK\bin\VR815_DLL.dll

File Type: DLL

  Image has the following dependencies:

    MSVCP140D.dll
    VCRUNTIME140D.dll
    ucrtbased.dll
    KERNEL32.dll

  Summary

        1000 .data
]])
vr815_parse_imports(got "${objdump}")
check("objdump" "${got}" "kernel32.dll;msvcp140.dll;vcruntime140.dll")
vr815_parse_imports(got "${llvm_objdump}")
check("llvm-objdump" "${got}" "kernel32.dll;libstdc++-6.dll")
vr815_parse_imports(got "${dumpbin}")
check("dumpbin" "${got}"
  "msvcp140d.dll;vcruntime140d.dll;ucrtbased.dll;kernel32.dll")

# imports | runtime
foreach(row
    "kernel32.dll,msvcp140.dll,vcruntime140.dll,vcruntime140_1.dll|msvc-release"
    "vcruntime140.dll|msvc-release"
    "msvcp140d.dll,vcruntime140d.dll,ucrtbased.dll|msvc-debug"
    "ucrtbased.dll,kernel32.dll|msvc-debug"
    "libstdc++-6.dll,libgcc_s_seh-1.dll,msvcrt.dll|mingw"
    "libc++.dll|libc++"
    "msvcp120.dll,msvcr120.dll|msvc-old"
    "kernel32.dll,msvcrt.dll|static"
    "kernel32.dll,ucrtbase.dll,api-ms-win-crt-heap-l1-1-0.dll|static"
    "|static"
    "msvcp140.dll,msvcp140d.dll|mixed"
    "vcruntime140.dll,libstdc++-6.dll|mixed")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 imports)
  list(LENGTH row fields)
  if(fields EQUAL 1)
    set(imports "")
    list(GET row 0 expected)
  else()
    list(GET row 1 expected)
  endif()
  string(REPLACE "," ";" imports "${imports}")
  vr815_runtime_of_imports(got "${imports}")
  check("runtime of '${imports}'" "${got}" "${expected}")
endforeach()

# program | DLL's runtime | shares frames
foreach(row "msvc msvc-release ON" "msvc msvc-debug ON" "mingw mingw ON"
            "msvc mingw OFF" "mingw msvc-release OFF" "mingw msvc-debug OFF"
            "msvc static OFF" "mingw static OFF" "msvc mixed OFF"
            "msvc libc++ OFF" "mingw libc++ OFF" "msvc msvc-old OFF")
  separate_arguments(row)
  list(GET row 0 program)
  list(GET row 1 runtime)
  list(GET row 2 shares)
  vr815_runtime_problem(problem ${program} ${runtime})
  if(shares AND problem)
    message(SEND_ERROR "${program} with ${runtime}: refused: ${problem}")
  elseif(NOT shares AND NOT problem)
    message(SEND_ERROR "${program} with ${runtime}: taken, expected a refusal")
  endif()
  if(NOT DEFINED VR815_RUNTIME_NAME_${runtime} AND NOT runtime STREQUAL "mixed")
    message(SEND_ERROR "${runtime} has no name for messages")
  endif()
endforeach()

# Visual Studio's runtime: the DLL's runtime | asked | taken | says what
# was asked. Genex: CMake's own default, one runtime per configuration.
foreach(row "msvc-release||MultiThreadedDLL|OFF"
            "msvc-release|MultiThreadedDLL|MultiThreadedDLL|ON"
            "msvc-release|MultiThreadedDebugDLL|MultiThreadedDLL|ON"
            "msvc-debug||MultiThreadedDebugDLL|OFF"
            "msvc-debug|MultiThreadedDLL|MultiThreadedDebugDLL|ON"
            "msvc-debug|MultiThreaded|MultiThreadedDebugDLL|ON"
            "||MultiThreadedDLL|OFF"
            "|MultiThreadedDebugDLL|MultiThreadedDebugDLL|ON"
            "|MultiThreadedDLL|MultiThreadedDLL|ON"
            "|MultiThreadedDebug|MultiThreadedDLL|ON"
            "|MultiThreaded$<$<CONFIG:Debug>:Debug>DLL|MultiThreadedDLL|ON")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 runtime)
  list(GET row 1 asked)
  list(GET row 2 expected)
  list(GET row 3 said)
  vr815_msvc_runtime(got note "${runtime}" "${asked}")
  set(case "against '${runtime}' asked '${asked}'")
  check("runtime ${case}" "${got}" "${expected}")
  string(FIND "${note}" "asks for ${asked}" names_asked)
  string(FIND "${note}" "built on ${expected} (" names_taken)
  if(said AND names_asked EQUAL -1)
    message(SEND_ERROR "${case}: the note does not name what was asked: '${note}'")
  elseif(NOT said AND note)
    message(SEND_ERROR "${case}: a note '${note}'")
  elseif(said AND NOT asked STREQUAL expected AND names_taken EQUAL -1)
    message(SEND_ERROR "${case}: the note does not name what is taken: '${note}'")
  endif()
endforeach()

# The standard library's layout: runtime | VR815_VENDOR_ITERATOR_DEBUG_LEVEL
# | level taken (empty: refused). Taken from 0 to 2, refused one past
# either end, 2 on the release runtime, and any level in a build that is not
# Visual Studio's.
foreach(row "MultiThreadedDLL||0" "MultiThreadedDebugDLL||2"
            "MultiThreadedDLL|0|0" "MultiThreadedDLL|1|1" "MultiThreadedDLL|2|"
            "MultiThreadedDebugDLL|0|0" "MultiThreadedDebugDLL|1|1"
            "MultiThreadedDebugDLL|2|2" "MultiThreadedDebugDLL|-1|"
            "MultiThreadedDebugDLL|3|" "MultiThreadedDLL|3|"
            "MultiThreadedDLL|02|" "MultiThreadedDLL|on|" "|0|" "||")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 library)
  list(GET row 1 given)
  list(GET row 2 expected)
  vr815_iterator_level(got text "${library}" "${given}")
  check("level on '${library}' given '${given}'" "${got}" "${expected}")
  if(NOT text AND NOT (library STREQUAL "" AND given STREQUAL ""))
    message(SEND_ERROR "level on '${library}' given '${given}': nothing said")
  endif()
endforeach()
