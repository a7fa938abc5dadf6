# Helpers for the cmake -P scripts that drive tamblor-host on a real plugin
# library. Every run happens in WORK_DIR with file names relative to it, so
# the same arguments work natively and under Wine. A runner is a list: the
# emulator command (empty natively) followed by the host program.

# Runners arrive from add_test with '|' for ';' (ctest would split the list).
function(host_runner_from_argument out text)
  string(REPLACE "|" ";" list "${text}")
  list(FILTER list EXCLUDE REGEX "^$")  # no emulator in native builds
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

function(host_fresh_directory directory)
  file(REMOVE_RECURSE "${directory}")
  file(MAKE_DIRECTORY "${directory}")
endfunction()

# host_windows_builds(test out): reads WINDOWS_TREES (win32=DIR|win64=DIR) and
# fails when a tree lacks the host or the library. Sets out to the targets
# (win32, win64, as wine-run names them) and, for each, <target>_runner (its
# host under WINE_RUN) and <target>_library (its library's absolute path).
function(host_windows_builds test out)
  string(REPLACE "|" ";" trees "${WINDOWS_TREES}")
  set(targets)
  foreach(entry IN LISTS trees)
    string(REGEX MATCH "^([^=]+)=(.*)$" matched "${entry}")
    set(target "${CMAKE_MATCH_1}")
    get_filename_component(tree "${CMAKE_MATCH_2}" ABSOLUTE)
    foreach(file tamblor-host.exe Tamblor.dll)
      if(NOT EXISTS "${tree}/${file}")
        message(FATAL_ERROR "${test} needs the ${target} build: ${tree}/${file} is missing. "
                            "Build all three trees first (make test does).")
      endif()
    endforeach()
    list(APPEND targets ${target})
    set(${target}_runner "${WINE_RUN};${target};${tree}/tamblor-host.exe" PARENT_SCOPE)
    set(${target}_library "${tree}/Tamblor.dll" PARENT_SCOPE)
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# host_run(RUNNER ARGS [EXPECT_EXIT n]): runs the host in WORK_DIR; its
# stdout and stderr (CR stripped) land in host_output in the caller's scope.
# A different exit code is a failure that ends the script.
function(host_run)
  cmake_parse_arguments(ARG "" "EXPECT_EXIT" "RUNNER;ARGS" ${ARGN})
  if(NOT DEFINED ARG_EXPECT_EXIT)
    set(ARG_EXPECT_EXIT 0)
  endif()
  execute_process(COMMAND ${ARG_RUNNER} ${ARG_ARGS}
                  WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE code
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(REPLACE "\r" "" output "${output}")
  set(host_output "${output}" PARENT_SCOPE)
  if(NOT "${code}" STREQUAL "${ARG_EXPECT_EXIT}")
    string(REPLACE ";" " " shown "${ARG_ARGS}")
    message(FATAL_ERROR "tamblor-host ${shown}\nexited with ${code}, expected ${ARG_EXPECT_EXIT}; it printed:\n${output}")
  endif()
endfunction()

# Each expected text must stand as a whole line of the output.
function(host_expect_lines output)
  foreach(line IN LISTS ARGN)
    string(FIND "\n${output}\n" "\n${line}\n" at)
    if(at EQUAL -1)
      message(SEND_ERROR "missing line \"${line}\" in:\n${output}")
    endif()
  endforeach()
endfunction()

# host_render(RUNNER [PLUGIN p] WAV w ARGS): renders the plugin (default:
# the script's PLUGIN) to a float64 WAV and fails when the render is silent:
# identical silence would prove nothing.
function(host_render)
  cmake_parse_arguments(ARG "" "PLUGIN;WAV" "RUNNER;ARGS" ${ARGN})
  if(NOT ARG_PLUGIN)
    set(ARG_PLUGIN "${PLUGIN}")
  endif()
  host_run(RUNNER ${ARG_RUNNER} ARGS render ${ARG_PLUGIN} ${ARG_WAV} --format float64 ${ARG_ARGS})
  if(NOT host_output MATCHES "\npeak: -?[0-9]" OR NOT EXISTS "${WORK_DIR}/${ARG_WAV}")
    message(FATAL_ERROR "render to ${ARG_WAV} wrote no sound:\n${host_output}")
  endif()
endfunction()

# host_compare(RUNNER A B TOLERANCE t EXPECT SAME|DIFFERENT)
function(host_compare)
  cmake_parse_arguments(ARG "" "A;B;TOLERANCE;EXPECT" "RUNNER" ${ARGN})
  set(exit 0)
  if(ARG_EXPECT STREQUAL "DIFFERENT")
    set(exit 1)
  endif()
  execute_process(COMMAND ${ARG_RUNNER} compare ${ARG_A} ${ARG_B} --tolerance ${ARG_TOLERANCE}
                  WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE code
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(REPLACE "\r" "" output "${output}")
  if(NOT "${code}" STREQUAL "${exit}")
    message(SEND_ERROR "${ARG_A} and ${ARG_B} should be ${ARG_EXPECT} at tolerance ${ARG_TOLERANCE}:\n${output}")
  endif()
  set(compare_output "${output}" PARENT_SCOPE)
endfunction()

# Reads frames [first, first + count) of a 64-bit float WAV, all channels,
# as hex digits in file byte order (16 a sample). The data chunk is found by
# name, so the header layout is free.
function(wav_frames_hex out wav first count)
  file(READ "${WORK_DIR}/${wav}" header LIMIT 128 HEX)
  string(FIND "${header}" "64617461" data)  # "data"
  math(EXPR parity "${data} % 2")
  if(data EQUAL -1 OR parity)
    message(FATAL_ERROR "${wav}: no data chunk in the first 128 bytes")
  endif()
  # fmt chunk: channel count at byte 22, bits per sample at byte 34.
  string(SUBSTRING "${header}" 44 2 channels_hex)
  string(SUBSTRING "${header}" 68 4 bits_hex)
  if(NOT bits_hex STREQUAL "4000")
    message(FATAL_ERROR "${wav} is not a 64-bit float WAV")
  endif()
  math(EXPR channels "0x${channels_hex}")
  math(EXPR offset "${data} / 2 + 8 + ${first} * ${channels} * 8")
  math(EXPR bytes "${count} * ${channels} * 8")
  file(READ "${WORK_DIR}/${wav}" samples OFFSET ${offset} LIMIT ${bytes} HEX)
  string(LENGTH "${samples}" length)
  math(EXPR wanted "${bytes} * 2")
  if(NOT length EQUAL wanted)
    message(FATAL_ERROR "${wav} ends before frame ${first} + ${count}")
  endif()
  set(${out} "${samples}" PARENT_SCOPE)
endfunction()

# True when every sample of the hex text is zero (positive or negative).
function(hex_all_zero out hex)
  if(hex MATCHES "^(00000000000000(00|80))*$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
