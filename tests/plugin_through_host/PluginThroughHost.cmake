# The real plugin library driven by the command-line host, as a user would.
#   cmake -DCHECK=info|demo_block_sizes|midi_file_block_sizes|presets|note_onsets
#         -DRUNNER=emulator|host -DPLUGIN_FILE=... -DFIXTURES=... -DWORK_DIR=... -P PluginThroughHost.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/HostRun.cmake)

host_runner_from_argument(RUNNER "${RUNNER}")
host_fresh_directory("${WORK_DIR}")
file(RELATIVE_PATH PLUGIN "${WORK_DIR}" "${PLUGIN_FILE}")
file(COPY "${FIXTURES}/pattern.mid" "${FIXTURES}/onsets.mid" DESTINATION "${WORK_DIR}")

# The factory state as the host lists it: names, values and display texts.
set(default_parameter_lines
  "parameters: 11"
  "  0: Level = 0.500000 (0.5000)"
  "  1: Tone = 0.500000 (0.5000)"
  "  2: Tune = 0.500000 (0)"
  "  3: Fine = 0.500000 (0)"
  "  4: Decay = 0.500000 (0.5000)"
  "  5: Accent = 0.500000 (0.5000)"
  "  6: MIDI Tune = 0.000000 (off)"
  "  7: MIDI Accent = 0.000000 (off)"
  "  8: Long Decay = 0.000000 (off)"
  "  9: MIDI Learn = 0.000000 (off)"
  "  10: MIDI Clear = 0.000000 (off)")

# The parameter lines of a listing, "parameters: N" and everything after it.
function(parameter_listing out listing)
  string(FIND "${listing}" "\nparameters: " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no parameter listing in:\n${listing}")
  endif()
  string(SUBSTRING "${listing}" ${at} -1 tail)
  set(${out} "${tail}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "info")
  host_run(RUNNER ${RUNNER} ARGS info ${PLUGIN})
  host_expect_lines("${host_output}"
    "entry: VSTPluginMain"
    "unique id: Vdk1 (0x56646B31)"
    "version: 10101"
    "effect name: Velmoran Dromka"
    "vendor: Velmoran Instruments"
    "category: 2 (synth)"
    "flags: 0x1111 (editor replacing synth double)"
    "inputs: 0"
    "outputs: 2"
    "programs: 1 (current 0)"
    "  0: Init"
    ${default_parameter_lines})
  # Display texts follow the values: a boolean's text, a signed whole number.
  host_run(RUNNER ${RUNNER} ARGS info ${PLUGIN} --set "Long Decay=1" --set-text Tune=-7 --set-text Fine=33)
  host_expect_lines("${host_output}"
    "  2: Tune = 0.208333 (-7)"
    "  3: Fine = 0.665000 (33)"
    "  8: Long Decay = 1.000000 (on)")

elseif(CHECK STREQUAL "demo_block_sizes" OR CHECK STREQUAL "midi_file_block_sizes")
  if(CHECK STREQUAL "demo_block_sizes")
    set(score --demo)
  else()
    # MIDI Tune and MIDI Accent on, so note numbers and velocities shape the sound too.
    set(score --midi pattern.mid --set "MIDI Tune=1" --set "MIDI Accent=1" --set Decay=0.3)
  endif()
  # One frame at a time, the usual sizes, and an uneven cycle with empty calls.
  set(cycles 512 1 64 1024 "7,0,333,64,1,0,1000")
  foreach(cycle IN LISTS cycles)
    string(REPLACE "," "_" name "${cycle}")
    host_render(RUNNER ${RUNNER} WAV b${name}.wav ARGS ${score} --precision 64 --blocks ${cycle})
    if(NOT cycle STREQUAL "512")
      host_compare(RUNNER ${RUNNER} A b512.wav B b${name}.wav TOLERANCE 0 EXPECT SAME)
    endif()
  endforeach()
  # 32-bit processing: the same sound rounded to float, and block sizes still
  # change nothing. That it differs at all shows the float path really ran.
  host_render(RUNNER ${RUNNER} WAV f512.wav ARGS ${score} --precision 32 --blocks 512)
  host_render(RUNNER ${RUNNER} WAV f_uneven.wav ARGS ${score} --precision 32 --blocks 7,0,333,64,1,0,1000)
  host_compare(RUNNER ${RUNNER} A f512.wav B f_uneven.wav TOLERANCE 0 EXPECT SAME)
  host_compare(RUNNER ${RUNNER} A b512.wav B f512.wav TOLERANCE 1e-7 EXPECT SAME)
  host_compare(RUNNER ${RUNNER} A b512.wav B f512.wav TOLERANCE 0 EXPECT DIFFERENT)

elseif(CHECK STREQUAL "presets")
  set(changes --set Level=0.25 --set Decay=0.8125 --set-text Tune=5 --set-text Fine=-40 --set "MIDI Accent=1"
              --set "Long Decay=1")
  host_run(RUNNER ${RUNNER} ARGS info ${PLUGIN} ${changes})
  parameter_listing(expected "${host_output}")
  host_expect_lines("${expected}"
    "  0: Level = 0.250000 (0.2500)"
    "  2: Tune = 0.708333 (5)"
    "  3: Fine = 0.300000 (-40)"
    "  4: Decay = 0.812500 (0.8125)"
    "  7: MIDI Accent = 1.000000 (on)")
  set(forms
    "state_params.fxp|--params|program as parameters"
    "state_chunk.fxp|--chunk|program as chunk"
    "state_params.fxb|--params|bank as parameters"
    "state_chunk.fxb|--chunk|bank as chunk")
  foreach(form IN LISTS forms)
    string(REPLACE "|" ";" form "${form}")
    list(GET form 0 file)
    list(GET form 1 option)
    list(GET form 2 kind)
    host_run(RUNNER ${RUNNER} ARGS save ${PLUGIN} ${file} ${option} ${changes})
    if(NOT host_output MATCHES "wrote ${file} \\(${kind}, [0-9]+ bytes\\)")
      message(SEND_ERROR "save ${file} ${option}:\n${host_output}")
    endif()
    host_run(RUNNER ${RUNNER} ARGS load ${PLUGIN} ${file})
    parameter_listing(loaded "${host_output}")
    if(NOT loaded STREQUAL expected)
      message(SEND_ERROR "${file} loads back as\n${loaded}\ninstead of\n${expected}")
    endif()
  endforeach()

  # Damaged files (made by make_fixtures.py): loading fails, and a command
  # that was to write something leaves no file behind, not even a temporary.
  file(GLOB before RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
  foreach(damaged truncated.fxp bad_magic.fxp other_plugin.fxp chunk_overrun.fxb)
    file(COPY "${FIXTURES}/${damaged}" DESTINATION "${WORK_DIR}")
    list(APPEND before ${damaged})
    host_run(RUNNER ${RUNNER} EXPECT_EXIT 1 ARGS load ${PLUGIN} ${damaged})
    if(NOT host_output MATCHES "error: " OR host_output MATCHES "parameters: ")
      message(SEND_ERROR "load ${damaged} should fail with a message and list nothing:\n${host_output}")
    endif()
    host_run(RUNNER ${RUNNER} EXPECT_EXIT 1 ARGS save ${PLUGIN} out.fxb --chunk --load ${damaged})
  endforeach()
  host_run(RUNNER ${RUNNER} EXPECT_EXIT 1 ARGS save ${PLUGIN} out.fxp --load truncated.fxp)
  host_run(RUNNER ${RUNNER} EXPECT_EXIT 1 ARGS render ${PLUGIN} out.wav --demo --length 0.1 --load chunk_overrun.fxb)
  file(GLOB after RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
  list(SORT before)
  list(SORT after)
  if(NOT after STREQUAL before)
    message(SEND_ERROR "failed commands left files: ${after}\ninstead of ${before}")
  endif()

elseif(CHECK STREQUAL "note_onsets")
  # Each hit of onsets.mid rings out to silence before the next; the first
  # sound after each silence must be at the note's own frame, whatever the
  # block edges (a prime block size puts every note mid-block).
  set(onset_frames 4801 110017 220000 331057)
  foreach(blocks 512 127)
    host_render(RUNNER ${RUNNER} WAV onsets_${blocks}.wav
                ARGS --midi onsets.mid --set Decay=0 --precision 64 --blocks ${blocks} --tail 0.1)
    foreach(frame IN LISTS onset_frames)
      math(EXPR quiet_start "${frame} - 4000")
      wav_frames_hex(before onsets_${blocks}.wav ${quiet_start} 4000)
      wav_frames_hex(onset onsets_${blocks}.wav ${frame} 1)
      hex_all_zero(silent_before "${before}")
      hex_all_zero(silent_at "${onset}")
      if(NOT silent_before)
        message(SEND_ERROR "blocks ${blocks}: sound in the 4000 frames before the note at ${frame}")
      endif()
      if(silent_at)
        message(SEND_ERROR "blocks ${blocks}: the note at frame ${frame} starts late (frame ${frame} is silent)")
      endif()
    endforeach()
  endforeach()

else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
