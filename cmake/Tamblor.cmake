# Build conventions shared by every target of the project.

option(TAMBLOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The ThreadSanitizer tree (build/tsan): every target with -fsanitize=thread,
# and only the thread tests of the plugin (tests/CMakeLists.txt names them).
option(TAMBLOR_TSAN "Build with ThreadSanitizer instead (the tsan tree)" OFF)
option(TAMBLOR_BENCHMARKS "Configure the opt-in benchmark programs" OFF)
option(TAMBLOR_LINUX_PRODUCT "The optimised Linux plugin tree (build/linux): the library and the tests that drive it" OFF)
# Which window the editor opens in a Linux host's window: "x11" links the X11
# window; "none" keeps the window-less editor core (effEditOpen answers 0).
set(TAMBLOR_EDITOR_WINDOW x11 CACHE STRING "Window of the editor outside Windows: none or x11")
set_property(CACHE TAMBLOR_EDITOR_WINDOW PROPERTY STRINGS none x11)

# Native plugin modules (.so) link the same static libraries.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(WIN32)
  set(TAMBLOR_PLATFORM win32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TAMBLOR_PLATFORM win64)
  endif()
  # Hosts ship no mingw runtime DLLs: link the runtime in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
elseif(TAMBLOR_LINUX_PRODUCT)
  set(TAMBLOR_PLATFORM linux)
elseif(TAMBLOR_TSAN)
  set(TAMBLOR_PLATFORM tsan)
else()
  set(TAMBLOR_PLATFORM native)
endif()

# Warnings are errors for our own sources only: the flags go on our targets,
# never into CMAKE_<LANG>_FLAGS; third-party headers arrive through imported
# targets (GTest, PNG, benchmark), which CMake passes as system includes; and
# third-party libraries are built by scripts/setup with their own flags.
set(TAMBLOR_WARNING_FLAGS -Wall -Wextra -Werror)
# Sanitizers go per target, so a ThreadSanitizer program can live in the same tree.
function(tamblor_warnings target)
  target_compile_options(${target} PRIVATE ${TAMBLOR_WARNING_FLAGS})
  if(TAMBLOR_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  elseif(TAMBLOR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# tamblor_library(name SOURCES ... [DEPS ...])
function(tamblor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tamblor_warnings(${name})
endfunction()

# tamblor_executable(name SOURCES ... [DEPS ...])
function(tamblor_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  tamblor_warnings(${name})
endfunction()

find_package(GTest CONFIG REQUIRED)
find_package(Threads REQUIRED)

# Programs that open windows on the test display take turns, so one
# program's windows and pointer never meet another's: Windows programs (Wine
# windows), and on any platform the programs that open X windows themselves.
function(tamblor_uses_desktop test)
  if(WIN32)
    tamblor_uses_x_desktop(${test})
  endif()
endfunction()
function(tamblor_uses_x_desktop test)
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK test_desktop)
endfunction()

# tamblor_test(name SOURCES ... [DEPS ...] [WINDOWS_ONLY] [NATIVE_ONLY] [DESKTOP] [X_DESKTOP] [TIMEOUT s])
# One GoogleTest program, registered with ctest as <platform>.<name>. Under a
# cross build ctest runs it through the Wine wrapper (CMAKE_CROSSCOMPILING_EMULATOR).
# DESKTOP: the program opens windows (see tamblor_uses_desktop); X_DESKTOP: it
# opens X windows or moves the X pointer in every build.
function(tamblor_test name)
  cmake_parse_arguments(ARG "WINDOWS_ONLY;NATIVE_ONLY;DESKTOP;X_DESKTOP" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(ARG_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(ARG_NATIVE_ONLY AND WIN32)
    return()
  endif()
  tamblor_executable(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${TAMBLOR_PLATFORM}.${name} COMMAND ${name} --gtest_brief=1)
  tamblor_tsan_options(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${TAMBLOR_PLATFORM}.${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_X_DESKTOP)
    tamblor_uses_x_desktop(${TAMBLOR_PLATFORM}.${name})
  elseif(ARG_DESKTOP)
    tamblor_uses_desktop(${TAMBLOR_PLATFORM}.${name})
  endif()
endfunction()

# tamblor_benchmark(name SOURCES ... [DEPS ...]): opt-in, built by the
# "benchmarks" target of the bench preset only.
if(TAMBLOR_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_custom_target(benchmarks)
endif()
function(tamblor_benchmark name)
  if(NOT TAMBLOR_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  tamblor_executable(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  add_dependencies(benchmarks ${name})
endfunction()

# In the tsan tree every test program belongs to tsan_tests (the one target
# `make test` builds there) and stops at the first report.
if(TAMBLOR_TSAN)
  add_custom_target(tsan_tests)
endif()
function(tamblor_tsan_options name)
  if(NOT TAMBLOR_TSAN)
    return()
  endif()
  add_dependencies(tsan_tests ${name})
  set_tests_properties(${TAMBLOR_PLATFORM}.${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()

# tamblor_tsan_test(name SOURCES ...): a GoogleTest program built with
# ThreadSanitizer from the listed sources directly, for units whose own
# libraries the tsan tree does not otherwise build. Only in the tsan tree.
function(tamblor_tsan_test name)
  if(NOT TAMBLOR_TSAN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAMBLOR_WARNING_FLAGS} -fsanitize=thread -O1 -g)
  target_link_options(${name} PRIVATE -fsanitize=thread)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${TAMBLOR_PLATFORM}.${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${TAMBLOR_PLATFORM}.${name} PROPERTIES TIMEOUT 300)
  tamblor_tsan_options(${name})
endfunction()
