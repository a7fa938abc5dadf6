# Checks that a Windows plugin library exports exactly the given names and
# imports only system DLLs (hosts ship no compiler runtime).
#   cmake -DPLUGIN_FILE=.../Tamblor.clap -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXPORTS=clap_entry
#         -P WindowsLibraryInterface.cmake
cmake_minimum_required(VERSION 3.20)
set(system_dlls KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll SHELL32.dll comdlg32.dll WININET.dll ADVAPI32.dll
                ole32.dll)

execute_process(COMMAND ${OBJDUMP} -p "${PLUGIN_FILE}" RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PLUGIN_FILE} failed")
endif()

# Names in the export name table: lines "[   n] name" after its heading.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" entries "${table}")
set(exported)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "${EXPORTS}")
  message(FATAL_ERROR "the library exports [${exported}], expected exactly [${EXPORTS}]")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports read from ${PLUGIN_FILE}")
endif()
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${line}")
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "the library imports ${dll}, which is not among [${system_dlls}]")
  endif()
endforeach()
message(STATUS "exports: ${exported}; imports: ${imports}")
