# Which C++ runtime a finished Windows DLL uses, read from its import table
# before anything is built. Frames cross into the maker's DLL as
# std::vector: the program and the DLL must agree on the vector's layout
# and allocate and free on one heap, so they must load one C++ runtime DLL.
#
# Usable in project and script mode (tests/vendor/dll_runtime_test.cmake).

# The C++ runtime DLLs a module may import, each with the runtime it
# stands for. Names are compared in lower case.
set(VR815_CXX_RUNTIME_DLLS
  "msvcp140.dll"       msvc-release
  "vcruntime140.dll"   msvc-release
  "vcruntime140_1.dll" msvc-release
  "msvcp140d.dll"      msvc-debug
  "vcruntime140d.dll"  msvc-debug
  "vcruntime140_1d.dll" msvc-debug
  "ucrtbased.dll"      msvc-debug
  "libstdc++-6.dll"    mingw
  "libc++.dll"         libc++
  "msvcp120.dll"       msvc-old
  "msvcp120d.dll"      msvc-old
  "msvcp110.dll"       msvc-old
  "msvcp110d.dll"      msvc-old
  "msvcp100.dll"       msvc-old
  "msvcp100d.dll"      msvc-old)

# How each runtime is named in messages.
set(VR815_RUNTIME_NAME_msvc-release
  "Visual Studio's C++ runtime DLL, release (/MD)")
set(VR815_RUNTIME_NAME_msvc-debug
  "Visual Studio's C++ runtime DLL, debug (/MDd)")
set(VR815_RUNTIME_NAME_mingw "MinGW-w64's C++ runtime DLL (libstdc++)")
set(VR815_RUNTIME_NAME_libc++ "LLVM's C++ runtime DLL (libc++)")
set(VR815_RUNTIME_NAME_msvc-old
  "the C++ runtime DLL of Visual Studio 2013 or earlier")
set(VR815_RUNTIME_NAME_static "no C++ runtime DLL (a static runtime, /MT)")

# vr815_parse_imports(OUT TEXT): the DLL names in TEXT, the output of
# `objdump -p` ("DLL Name: X.dll" lines) or of `dumpbin /dependents` (the
# indented names below "Image has the following dependencies"), in lower
# case.
function(vr815_parse_imports out text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  set(in_dumpbin_list OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: *([^ ]+\\.[Dd][Ll][Ll])$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "following dependencies:")
      set(in_dumpbin_list ON)
    elseif(in_dumpbin_list AND line MATCHES "^ +([^ :]+\\.[Dd][Ll][Ll])$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_dumpbin_list AND line MATCHES "[^ ]")
      set(in_dumpbin_list OFF)
    endif()
  endforeach()
  string(TOLOWER "${names}" names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# vr815_runtime_of_imports(OUT IMPORTS): the runtime the DLL names IMPORTS
# stand for (a key of VR815_RUNTIME_NAME_*), "static" when none of them is
# a C++ runtime DLL, or "mixed" when they name more than one runtime.
function(vr815_runtime_of_imports out imports)
  set(found "")
  list(LENGTH VR815_CXX_RUNTIME_DLLS count)
  math(EXPR last "${count} - 2")
  foreach(i RANGE 0 ${last} 2)
    list(GET VR815_CXX_RUNTIME_DLLS ${i} dll)
    math(EXPR j "${i} + 1")
    list(GET VR815_CXX_RUNTIME_DLLS ${j} runtime)
    if(dll IN_LIST imports)
      list(APPEND found ${runtime})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(LENGTH found kinds)
  if(kinds EQUAL 0)
    set(found static)
  elseif(kinds GREATER 1)
    set(found mixed)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vr815_read_imports(OUT DLL TOOL): the DLL names DLL imports, read by TOOL
# (dumpbin, or an objdump that knows PE files), or FATAL_ERROR when the tool
# cannot read it.
function(vr815_read_imports out dll tool)
  get_filename_component(tool_name "${tool}" NAME_WE)
  string(TOLOWER "${tool_name}" tool_name)
  if(tool_name STREQUAL "dumpbin")
    set(args /nologo /dependents)
  else()
    set(args -p)
  endif()
  execute_process(COMMAND "${tool}" ${args} "${dll}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT text MATCHES "DLL Name:|following dependencies:")
    message(FATAL_ERROR
      "VR815_VENDOR_DLL: '${tool}' cannot read the imports of '${dll}': ${errors}${text}\n"
      "Is it a 64-bit Windows DLL?")
  endif()
  vr815_parse_imports(names "${text}")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# vr815_runtime_problem(OUT PROGRAM DLL_RUNTIME): empty when a program on
# the runtime PROGRAM (msvc or mingw: the compiler's family; Visual Studio
# then follows the DLL's release or debug runtime) can share frames with a
# DLL on DLL_RUNTIME; otherwise why not, and what to do instead.
function(vr815_runtime_problem out program dll_runtime)
  set(problem "")
  if(dll_runtime STREQUAL "static")
    set(problem
      "It carries its own copy of the C++ runtime (built with /MT, or its "
      "C++ library linked statically), with a heap of its own: the frames "
      "it grows cannot be freed by any program, whatever its compiler. Ask "
      "the maker for a build of the DLL on the shared C++ runtime (/MD).")
  elseif(dll_runtime STREQUAL "mixed")
    set(problem
      "A DLL that loads two C++ runtimes has no one std::vector layout to "
      "share with a program. Ask the maker which build is meant for "
      "programs that call it.")
  elseif(program STREQUAL "msvc" AND dll_runtime MATCHES "^msvc-(release|debug)$")
  elseif(program STREQUAL "mingw" AND dll_runtime STREQUAL "mingw")
  elseif(dll_runtime STREQUAL "mingw")
    set(problem
      "It was built with MinGW-w64: its std::vector is libstdc++'s, which "
      "Visual Studio's programs do not use. Build vr815-test with "
      "MinGW-w64 instead (docs/makers-library.md, \"A DLL built with "
      "MinGW-w64\").")
  elseif(dll_runtime MATCHES "^msvc-(release|debug)$")
    set(problem
      "It was built with Visual Studio: its std::vector is Visual Studio's, "
      "which MinGW-w64's programs do not use. Build vr815-test with Visual "
      "Studio 2022 instead (docs/makers-library.md).")
  else()
    set(problem
      "Its std::vector is not the one this compiler's programs use, and "
      "no build of this project shares that runtime. Ask the maker for a "
      "build with Visual Studio 2015 or later on the shared C++ runtime "
      "(/MD), or with MinGW-w64.")
  endif()
  string(CONCAT problem ${problem})
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# Visual Studio's runtimes, by CMAKE_MSVC_RUNTIME_LIBRARY's names, with the
# compiler's flag for each.
set(VR815_MSVC_RUNTIME_FLAG_MultiThreaded /MT)
set(VR815_MSVC_RUNTIME_FLAG_MultiThreadedDebug /MTd)
set(VR815_MSVC_RUNTIME_FLAG_MultiThreadedDLL /MD)
set(VR815_MSVC_RUNTIME_FLAG_MultiThreadedDebugDLL /MDd)

# vr815_msvc_runtime_text(OUT LIBRARY): LIBRARY, a value of
# CMAKE_MSVC_RUNTIME_LIBRARY, as messages name it.
function(vr815_msvc_runtime_text out library)
  if(DEFINED VR815_MSVC_RUNTIME_FLAG_${library})
    set(library "${library} (${VR815_MSVC_RUNTIME_FLAG_${library}})")
  endif()
  set(${out} "${library}" PARENT_SCOPE)
endfunction()

# vr815_msvc_runtime(OUT_LIBRARY OUT_NOTE DLL_RUNTIME ASKED): the
# CMAKE_MSVC_RUNTIME_LIBRARY that a Visual Studio build of the program
# takes, in every configuration, against a DLL on DLL_RUNTIME (msvc-release,
# msvc-debug, or empty when it was not read), ASKED being what the user's
# CMAKE_MSVC_RUNTIME_LIBRARY asks for (empty: nothing). The DLL's runtime
# when it was read; otherwise the runtime DLL asked for, or the release one,
# which a DLL built for others uses. NOTE, empty when nothing was asked,
# says what was asked, what is taken and why.
function(vr815_msvc_runtime out_library out_note dll_runtime asked)
  set(note "")
  if(dll_runtime STREQUAL "msvc-debug")
    set(library MultiThreadedDebugDLL)
  elseif(dll_runtime STREQUAL "msvc-release")
    set(library MultiThreadedDLL)
  elseif(asked MATCHES "^MultiThreaded(Debug)?DLL$")
    set(library "${asked}")
  else()
    set(library MultiThreadedDLL)
  endif()
  vr815_msvc_runtime_text(library_text "${library}")
  vr815_msvc_runtime_text(asked_text "${asked}")
  set(asked_for "CMAKE_MSVC_RUNTIME_LIBRARY asks for ${asked_text}")
  if(asked STREQUAL "")
  elseif(asked STREQUAL library AND dll_runtime)
    set(note "${asked_for}: taken, the maker's DLL uses it")
  elseif(asked STREQUAL library)
    string(CONCAT note
      "${asked_for}: taken, in every configuration; the maker's DLL was "
      "not read, so whether it uses this runtime could not be checked")
  elseif(dll_runtime)
    string(CONCAT note
      "${asked_for}; vr815-test is built on ${library_text} instead, in "
      "every configuration: the maker's DLL uses "
      "${VR815_RUNTIME_NAME_${dll_runtime}}, and the program and the DLL "
      "pass frames to each other as std::vector, so they must share one "
      "C++ runtime")
  else()
    string(CONCAT note
      "${asked_for}; vr815-test is built on ${library_text} instead, in "
      "every configuration: the program shares frames (std::vector) with "
      "the maker's DLL, so it is built on one of the runtime DLLs, "
      "MultiThreadedDLL or MultiThreadedDebugDLL, the same in every "
      "configuration; the maker's DLL was not read, and the release one, "
      "which a DLL built for others uses, is taken")
  endif()
  set(${out_library} "${library}" PARENT_SCOPE)
  set(${out_note} "${note}" PARENT_SCOPE)
endfunction()

# vr815_iterator_level(OUT_LEVEL OUT_TEXT LIBRARY GIVEN): the
# _ITERATOR_DEBUG_LEVEL, the layout of Visual Studio's standard library,
# that the program takes on the runtime LIBRARY (a value of
# CMAKE_MSVC_RUNTIME_LIBRARY; empty for a build that is not Visual
# Studio's), GIVEN being VR815_VENDOR_ITERATOR_DEBUG_LEVEL. TEXT says where
# the level comes from; when GIVEN cannot be taken, LEVEL is empty and TEXT
# says why. Without GIVEN, the level is assumed from the runtime: 0 on the
# release runtime, 2 on the debug one, as Visual Studio's own builds have
# it.
function(vr815_iterator_level out_level out_text library given)
  set(level "")
  set(text "")
  set(variable "VR815_VENDOR_ITERATOR_DEBUG_LEVEL")
  vr815_msvc_runtime_text(library_text "${library}")
  if(library STREQUAL "")
    if(NOT given STREQUAL "")
      string(CONCAT text
        "${variable}=${given}: the layout of Visual Studio's standard "
        "library, which this build does not use (it is not Visual "
        "Studio's): leave ${variable} empty")
    endif()
  elseif(given STREQUAL "")
    if(library MATCHES "Debug")
      set(level 2)
    else()
      set(level 0)
    endif()
    string(CONCAT text
      "_ITERATOR_DEBUG_LEVEL=${level}, the standard library's layout, "
      "assumed from the runtime ${library_text}: if the maker says their "
      "DLL was built at another level, set ${variable} to it")
  elseif(NOT given MATCHES "^[012]$")
    string(CONCAT text
      "${variable}='${given}': the level is 0, 1 or 2, the "
      "_ITERATOR_DEBUG_LEVEL the maker built their DLL with; or leave it "
      "empty to have it assumed from the runtime")
  elseif(given STREQUAL "2" AND NOT library MATCHES "Debug")
    string(CONCAT text
      "${variable}=2 cannot go with the runtime ${library_text}: Visual "
      "Studio's standard library has level 2 on the debug runtime only, so "
      "a DLL on the release runtime was built at level 0 or 1. Ask the "
      "maker which, or whether their DLL uses the debug runtime")
  else()
    set(level "${given}")
    string(CONCAT text
      "_ITERATOR_DEBUG_LEVEL=${level}, the standard library's layout, as "
      "${variable} gives it, on the runtime ${library_text}")
  endif()
  set(${out_level} "${level}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()
