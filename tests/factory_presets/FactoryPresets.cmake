# Regenerates the factory presets and compares them with the committed ones,
# then plays one hit of each through both Windows libraries and measures it.
#   cmake -DNATIVE_HOST=... -DNATIVE_PLUGIN=... -DKICKS=... -DPRESETS=<dir>
#         -DWINDOWS_TREES=win32=DIR|win64=DIR -DWINE_RUN=... -DFIXTURES=... -DWORK_DIR=...
#         -P FactoryPresets.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../plugin_through_host/HostRun.cmake)

host_fresh_directory("${WORK_DIR}")
set(table "${PRESETS}/kicks.table")

# 1. The committed files are exactly what the table gives.
file(MAKE_DIRECTORY "${WORK_DIR}/generated")
host_run(RUNNER ${NATIVE_HOST} ARGS presets ${NATIVE_PLUGIN} ${table} generated)
file(GLOB generated RELATIVE "${WORK_DIR}/generated" "${WORK_DIR}/generated/*.fxp")
file(GLOB committed RELATIVE "${PRESETS}" "${PRESETS}/*.fxp")
list(LENGTH committed preset_count)
if(NOT generated STREQUAL committed OR preset_count EQUAL 0)
  message(FATAL_ERROR "make presets writes\n  ${generated}\nbut presets/ holds\n  ${committed}")
endif()
foreach(preset IN LISTS committed)
  file(SHA256 "${WORK_DIR}/generated/${preset}" made)
  file(SHA256 "${PRESETS}/${preset}" kept)
  if(NOT made STREQUAL kept)
    message(SEND_ERROR "presets/${preset} is not what make presets writes from the table")
  endif()
endforeach()

# Rows the plugin cannot show as written, a name longer than hosts show and a
# ragged row are refused with a message naming the fault, and nothing is written.
file(STRINGS "${table}" header REGEX "^name ")
set(valid_values "0.5000 | 0.5000 | 0 | 0 | 0.5000 | 0.5000 | off | off | off | off | off")
set(faults
  "Odd Decay | 0.5000 | 0.5000 | 0 | 0 | 0.55555 | 0.5000 | off | off | off | off | off | x=Decay shows '0.5555' after setting '0.55555'"
  "Odd Switch | 0.5000 | 0.5000 | 0 | 0 | 0.5000 | 0.5000 | maybe | off | off | off | off | x=MIDI Tune shows"
  "A Name Far Too Long For Hosts | ${valid_values} | x=longer than 24 characters"
  "Ragged | 0.5000 | x=3 cells where the header has 13")
foreach(fault IN LISTS faults)
  string(REGEX MATCH "^(.*)=([^=]*)$" matched "${fault}")
  set(message "${CMAKE_MATCH_2}")
  file(REMOVE_RECURSE "${WORK_DIR}/refused")
  file(MAKE_DIRECTORY "${WORK_DIR}/refused")
  file(WRITE "${WORK_DIR}/refused.table" "${header}\nFine Row | ${valid_values} | ok\n${CMAKE_MATCH_1}\n")
  host_run(RUNNER ${NATIVE_HOST} EXPECT_EXIT 1 ARGS presets ${NATIVE_PLUGIN} refused.table refused)
  string(FIND "${host_output}" "${message}" at)
  file(GLOB written "${WORK_DIR}/refused/*")
  if(at EQUAL -1 OR written)
    message(SEND_ERROR "the table row '${CMAKE_MATCH_1}' should be refused with \"${message}\" "
                       "and nothing written:\n${host_output}\nwritten: ${written}")
  endif()
endforeach()

# 2. One hit of each preset through each Windows library, 64-bit samples.
host_windows_builds(factory_presets targets)
foreach(target IN LISTS targets)
  file(RELATIVE_PATH ${target}_plugin "${WORK_DIR}/${target}" "${${target}_library}")
endforeach()

file(COPY "${FIXTURES}/one_hit.mid" DESTINATION "${WORK_DIR}")
foreach(target IN LISTS targets)
  set(dir "${WORK_DIR}/${target}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY "${WORK_DIR}/one_hit.mid" DESTINATION "${dir}")
  foreach(preset IN LISTS committed)
    file(COPY "${PRESETS}/${preset}" DESTINATION "${dir}")
    string(REGEX REPLACE "\\.fxp$" "" name "${preset}")
    set(WORK_DIR_SAVED "${WORK_DIR}")
    set(WORK_DIR "${dir}")
    host_render(RUNNER ${${target}_runner} PLUGIN ${${target}_plugin} WAV "${name}.wav"
                ARGS --midi one_hit.mid --load "${preset}" --sample-rate 48000 --precision 64 --length 1)
    if(target STREQUAL "win32")
      host_run(RUNNER ${${target}_runner} ARGS load ${${target}_plugin} "${preset}")
      file(WRITE "${dir}/${name}.txt" "${host_output}")
    endif()
    set(WORK_DIR "${WORK_DIR_SAVED}")
  endforeach()
endforeach()

# 3. The 64-bit library plays the very same samples.
foreach(preset IN LISTS committed)
  string(REGEX REPLACE "\\.fxp$" ".wav" wav "${preset}")
  host_compare(RUNNER ${NATIVE_HOST} A "win32/${wav}" B "win64/${wav}" TOLERANCE 0 EXPECT SAME)
endforeach()

# 4. Pitch, decay, peak and distinctness against the table's formulas.
execute_process(COMMAND ${KICKS} check ${table} win32
                WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the rendered kicks do not match the table (tamblor-kicks exited with ${code})")
endif()
