# Checks that the plugin library exports exactly its entry points (the VST
# library two functions, the CLAP library its one data record) and needs no
# shared library outside the C and C++ runtime, libm, X11 and the font
# libraries, every one of which the loader finds.
#   cmake -DPLUGIN_FILE=.../Tamblor.so -DOBJDUMP=objdump [-DEXPORTS=clap_entry -DEXPORT_KIND=DO]
#         -P LibraryInterface.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED EXPORTS)
  set(EXPORTS "VSTPluginMain;main")
endif()
if(NOT DEFINED EXPORT_KIND)
  set(EXPORT_KIND "DF \\.text")
endif()

set(allowed_libraries
  libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1
  libX11.so.6 libXext.so.6 libfreetype.so.6 libfontconfig.so.1)

function(run_tool output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Defined dynamic symbols: objdump -T lines whose section is not *UND*.
run_tool(symbols ${OBJDUMP} -T "${PLUGIN_FILE}")
string(REPLACE "\n" ";" lines "${symbols}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "\\*UND\\*" OR NOT line MATCHES "^[0-9a-f]+ .* ([^ ]+)$")
    continue()
  endif()
  list(APPEND exported "${CMAKE_MATCH_1}")
  if(NOT line MATCHES " ${EXPORT_KIND}")
    message(FATAL_ERROR "exported symbol of another kind than ${EXPORT_KIND}: ${line}")
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "${EXPORTS}")
  message(FATAL_ERROR "the library exports [${exported}], expected exactly [${EXPORTS}]")
endif()

run_tool(headers ${OBJDUMP} -p "${PLUGIN_FILE}")
string(REGEX MATCHALL "NEEDED +[^\n]+" needed_lines "${headers}")
set(needed)
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE "NEEDED +" "" library "${line}")
  list(APPEND needed "${library}")
  if(NOT library IN_LIST allowed_libraries)
    message(FATAL_ERROR "the library needs ${library}, which is not among [${allowed_libraries}]")
  endif()
endforeach()
if(NOT "libc.so.6" IN_LIST needed)
  message(FATAL_ERROR "no NEEDED entries read from ${PLUGIN_FILE}: [${headers}]")
endif()

run_tool(resolved ldd "${PLUGIN_FILE}")
if(resolved MATCHES "not found")
  message(FATAL_ERROR "the loader cannot find every library:\n${resolved}")
endif()
message(STATUS "exports: ${exported}; needs: ${needed}")
