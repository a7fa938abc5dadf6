# Tamblor.clap driven by the command-line host, beside Tamblor's VST library.
#   cmake -DCHECK=info|formats_agree|state_from_vst|editor -DRUNNER=emulator|host
#         -DCLAP_FILE=... -DVST_FILE=... -DFIXTURES=... -DWORK_DIR=... -P ClapThroughHost.cmake
cmake_minimum_required(VERSION 3.20)
include(${FIXTURES}/HostRun.cmake)

host_runner_from_argument(RUNNER "${RUNNER}")
host_fresh_directory("${WORK_DIR}")
file(RELATIVE_PATH CLAP "${WORK_DIR}" "${CLAP_FILE}")
file(RELATIVE_PATH VST "${WORK_DIR}" "${VST_FILE}")
file(COPY "${FIXTURES}/pattern.mid" DESTINATION "${WORK_DIR}")

if(CHECK STREQUAL "info")
  host_run(RUNNER ${RUNNER} ARGS info ${CLAP} --set "Long Decay=1" --set-text Tune=-7 --set Fine=0.665)
  host_expect_lines("${host_output}"
    "id: com.velmoran.dromka"
    "name: Velmoran Dromka"
    "vendor: Velmoran Instruments"
    "version: 1.1.1"
    "features: instrument drum synthesizer stereo"
    "audio inputs: 0"
    "audio outputs: 1"
    "  0: Output (id 0, 2 channels, stereo, main)"
    "note inputs: 1"
    "  0: Notes (id 0, dialects clap midi, preferred clap)"
    "parameters: 11"
    "  0: Level = 0.5 (0.5000) range 0..1 default 0.5 [automatable]"
    # --set is normalized over the range; stepped values are whole numbers.
    "  2: Tune = -7 (-7) range -12..12 default 0 [stepped automatable]"
    "  3: Fine = 33 (33) range -100..100 default 0 [stepped automatable]"
    "  8: Long Decay = 1 (on) range 0..1 default 0 [stepped automatable]")
  if(host_output MATCHES "broke a host rule")
    message(SEND_ERROR "the plugin broke a host rule:\n${host_output}")
  endif()

elseif(CHECK STREQUAL "formats_agree")
  # MIDI Tune and MIDI Accent on, so note numbers and velocities shape the
  # sound; an uneven block cycle, so notes fall at every kind of frame. The
  # VST build takes --set as a float and the CLAP build as a double: the
  # values are ones both hold exactly.
  set(score --midi pattern.mid --set "MIDI Tune=1" --set "MIDI Accent=1" --set Decay=0.375 --set-text Tune=5
            --blocks 7,333,64,1,1000)
  host_render(RUNNER ${RUNNER} PLUGIN ${VST} WAV vst.wav ARGS ${score})
  # Notes as CLAP note events (velocity / 127) and as raw MIDI: the same samples as the VST build.
  host_render(RUNNER ${RUNNER} PLUGIN ${CLAP} WAV clap_notes.wav ARGS ${score} --notes clap)
  host_render(RUNNER ${RUNNER} PLUGIN ${CLAP} WAV clap_midi.wav ARGS ${score} --notes midi)
  host_compare(RUNNER ${RUNNER} A vst.wav B clap_notes.wav TOLERANCE 0 EXPECT SAME)
  host_compare(RUNNER ${RUNNER} A vst.wav B clap_midi.wav TOLERANCE 0 EXPECT SAME)
  # A different setting changes the CLAP render: the comparison can tell.
  host_render(RUNNER ${RUNNER} PLUGIN ${CLAP} WAV clap_tuned.wav ARGS ${score} --set-text Tune=6)
  host_compare(RUNNER ${RUNNER} A vst.wav B clap_tuned.wav TOLERANCE 0 EXPECT DIFFERENT)

elseif(CHECK STREQUAL "state_from_vst")
  # A bank the VST build saved (its chunk) and a parameter program load into
  # the CLAP build with the same values.
  set(settings --set-text Tune=-3 --set Decay=0.25 --set "Long Decay=1")
  host_run(RUNNER ${RUNNER} ARGS save ${VST} bank.fxb --bank --chunk ${settings})
  host_run(RUNNER ${RUNNER} ARGS save ${VST} program.fxp --program-file --params ${settings})
  foreach(file bank.fxb program.fxp)
    host_run(RUNNER ${RUNNER} ARGS load ${CLAP} ${file})
    host_expect_lines("${host_output}"
      "  2: Tune = -3 (-3) range -12..12 default 0 [stepped automatable]"
      "  4: Decay = 0.25 (0.2500) range 0..1 default 0.5 [automatable]"
      "  8: Long Decay = 1 (on) range 0..1 default 0 [stepped automatable]")
  endforeach()
  # The CLAP state of those values is the VST build's bank chunk.
  host_run(RUNNER ${RUNNER} ARGS save ${CLAP} clap.state --load bank.fxb)
  host_run(RUNNER ${RUNNER} ARGS load ${CLAP} clap.state)
  host_expect_lines("${host_output}" "  2: Tune = -3 (-3) range -12..12 default 0 [stepped automatable]")
  # A damaged file loads nothing and says so.
  file(WRITE "${WORK_DIR}/damaged.state" "not a state")
  host_run(RUNNER ${RUNNER} EXPECT_EXIT 1 ARGS load ${CLAP} damaged.state)
  if(NOT host_output MATCHES "state.load answered false")
    message(SEND_ERROR "a damaged state was not refused:\n${host_output}")
  endif()
elseif(CHECK STREQUAL "editor")
  # The editor embedded through the gui extension shows what the VST build's
  # editor shows, pixel for pixel (the same encoder writes both pictures).
  host_run(RUNNER ${RUNNER} ARGS editor ${VST} --screenshot vst.png)
  host_run(RUNNER ${RUNNER} ARGS editor ${CLAP} --screenshot clap.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/vst.png" "${WORK_DIR}/clap.png"
                  RESULT_VARIABLE differ)
  if(differ)
    message(SEND_ERROR "the CLAP editor's picture differs from the VST editor's (vst.png, clap.png in ${WORK_DIR})")
  endif()
  # A real drag on the Tune knob reaches the host as one gesture around its
  # values, handed over in a flush the plugin asked for, and moves Tune.
  host_run(RUNNER ${RUNNER} ARGS editor ${CLAP} --screenshot dragged.png --drag 74,111,50)
  if(NOT host_output MATCHES "(^|\n)edits: b2( v2=-?[0-9.]+)+ e2\n")
    message(SEND_ERROR "no balanced gesture on Tune (id 2) from the drag:\n${host_output}")
  endif()
  if(NOT host_output MATCHES "(^|\n)parameters: 0.5 0.5 [1-9][0-9]* ")
    message(SEND_ERROR "the drag did not raise Tune:\n${host_output}")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK ${CHECK}")
endif()
