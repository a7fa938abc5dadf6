# Renders the demo at 48 kHz with 64-bit processing through each build's own
# host and library, then compares every pair. NATIVE_NAME labels this tree's
# render (native or linux).
#   cmake -DNATIVE_NAME=... -DNATIVE_HOST=... -DNATIVE_PLUGIN=... -DWINDOWS_TREES=win32=DIR|win64=DIR
#         -DWINE_RUN=.../scripts/wine-run -DWORK_DIR=... -P CrossBuildAgreement.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../plugin_through_host/HostRun.cmake)

set(tolerance 1e-9)
host_fresh_directory("${WORK_DIR}")

set(renders ${NATIVE_NAME})
file(RELATIVE_PATH plugin "${WORK_DIR}" "${NATIVE_PLUGIN}")
set(${NATIVE_NAME}_runner "${NATIVE_HOST}")
set(${NATIVE_NAME}_plugin "${plugin}")

host_windows_builds(cross_build_agreement windows)
foreach(target IN LISTS windows)
  list(APPEND renders ${target})
  file(RELATIVE_PATH ${target}_plugin "${WORK_DIR}" "${${target}_library}")
endforeach()

foreach(build IN LISTS renders)
  host_render(RUNNER ${${build}_runner} PLUGIN ${${build}_plugin} WAV ${build}.wav
              ARGS --demo --sample-rate 48000 --precision 64)
endforeach()

# Every pair, each compared by the native host.
list(LENGTH renders count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last})
  foreach(j RANGE ${i} ${last})
    if(j GREATER i)
      list(GET renders ${i} a)
      list(GET renders ${j} b)
      host_compare(RUNNER ${NATIVE_HOST} A ${a}.wav B ${b}.wav TOLERANCE ${tolerance} EXPECT SAME)
      string(REGEX MATCH "largest difference: [^\n]*" largest "${compare_output}")
      message(STATUS "${a} against ${b}: ${largest}")
    endif()
  endforeach()
endforeach()
