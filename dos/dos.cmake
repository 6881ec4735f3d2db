# zurg02.exe: the reader's routines compiled for a real 386 in real mode with Debian's clang
# (-m16) and lld, in one code segment, followed by the packed image, in an MZ executable written
# by tools/mkexe. Without that compiler the rest of the build goes on without it.
find_program(ZURG_DOS_CLANG NAMES clang++-14 clang++)
find_program(ZURG_DOS_LLD NAMES ld.lld-14 ld.lld)
set(ZURG_DOS_EXE "")
if(ZURG_DOS_CLANG AND ZURG_DOS_LLD)
  execute_process(COMMAND ${ZURG_DOS_CLANG} -m16 -march=i386 -ffreestanding -x c++ -c /dev/null -o /dev/null
                  RESULT_VARIABLE _zurg_m16 OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT ZURG_DOS_CLANG OR NOT ZURG_DOS_LLD OR NOT _zurg_m16 EQUAL 0)
  if(DEFINED ENV{ZURG_CI})
    message(FATAL_ERROR "zurg02.exe must be built in CI: clang with -m16 and ld.lld are needed (clang-14 lld-14)")
  endif()
  message(STATUS "zurg02.exe: not built (needs clang with -m16 and ld.lld; Debian: clang-14 lld-14)")
  return()
endif()

set(_dos_dir ${CMAKE_CURRENT_BINARY_DIR}/dos)
set(_dos_flags -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector -fno-builtin -Oz
    -nostdinc++ -Wall -Wextra
    -I${CMAKE_CURRENT_SOURCE_DIR}/dos/include -I${CMAKE_CURRENT_SOURCE_DIR}/dos/target -I${CMAKE_CURRENT_SOURCE_DIR}
    -I${IMAGE_DIR})
if(ZURG_WERROR)
  list(APPEND _dos_flags -Werror)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/program/sources.cmake)
set(_dos_sources ${ZURG_PROGRAM_ROUTINES} ${CMAKE_CURRENT_SOURCE_DIR}/dos/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dos/libc.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dos/entry.S)
set(_dos_objects "")
foreach(_src IN LISTS _dos_sources)
  file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_src})
  string(REPLACE "/" "_" _name ${_rel})
  set(_obj ${_dos_dir}/${_name}.o)
  add_custom_command(
    OUTPUT ${_obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dos_dir}
    COMMAND ${ZURG_DOS_CLANG} ${_dos_flags} -MD -MF ${_obj}.d -c ${_src} -o ${_obj}
    DEPENDS ${_src} ${IMAGE_DIR}/image_layout.h
    DEPFILE ${_obj}.d
    COMMENT "Compiling ${_rel} for real mode"
    VERBATIM)
  list(APPEND _dos_objects ${_obj})
endforeach()
add_custom_command(
  OUTPUT ${_dos_dir}/code.bin ${_dos_dir}/code.map
  COMMAND ${ZURG_DOS_LLD} -m elf_i386 -T ${CMAKE_CURRENT_SOURCE_DIR}/dos/code.ld --oformat=binary
          -Map=${_dos_dir}/code.map -o ${_dos_dir}/code.bin ${_dos_objects}
  DEPENDS ${_dos_objects} ${CMAKE_CURRENT_SOURCE_DIR}/dos/code.ld
  COMMENT "Linking the real-mode code segment"
  VERBATIM)

add_executable(zurg_mkexe tools/mkexe/mkexe.cpp tools/mkexe/mz.cpp ${IMAGE_DIR}/image.cpp)
target_include_directories(zurg_mkexe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${IMAGE_DIR})
target_link_libraries(zurg_mkexe PRIVATE zurg_warnings)

set(ZURG_DOS_EXE ${CMAKE_CURRENT_BINARY_DIR}/zurg02.exe)
add_custom_command(
  OUTPUT ${ZURG_DOS_EXE}
  COMMAND zurg_mkexe ${_dos_dir}/code.bin ${ZURG_DOS_EXE}
  DEPENDS zurg_mkexe ${_dos_dir}/code.bin
  COMMENT "Writing zurg02.exe"
  VERBATIM)
add_custom_target(zurg_dos_exe ALL DEPENDS ${ZURG_DOS_EXE})
install(FILES ${ZURG_DOS_EXE} DESTINATION share/zurg)

# The emulator test: zurg02.exe in dosbox against the virtual PC's headless run, with a tick-count
# helper built by the same toolchain.
# Not in the sanitizer builds: the executable is the same there, and the emulator takes a while.
# Built with the program's tests (cmake/tests.cmake decides), with the same packages.
if(ZURG_BUILD_TESTS AND NOT ZURG_SANITIZE AND NOT ZURG_FUZZ)
  set(_ticks ${_dos_dir}/ticks.com)
  add_custom_command(
    OUTPUT ${_ticks}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dos_dir}
    COMMAND ${ZURG_DOS_CLANG} -m16 -march=i386 -c ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/ticks.S -o ${_dos_dir}/ticks.o
    COMMAND ${ZURG_DOS_LLD} -m elf_i386 -T ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/ticks.ld --oformat=binary
            -o ${_ticks} ${_dos_dir}/ticks.o
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/ticks.S ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/ticks.ld
    COMMENT "Building ticks.com"
    VERBATIM)
  add_custom_target(zurg_dos_ticks ALL DEPENDS ${_ticks})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(zurg_mz_tests tests/test_mz.cpp tools/mkexe/mz.cpp ${IMAGE_DIR}/image.cpp)
  target_include_directories(zurg_mz_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${IMAGE_DIR})
  target_link_libraries(zurg_mz_tests PRIVATE zurg_warnings GTest::gtest GTest::gtest_main)
  target_compile_definitions(zurg_mz_tests PRIVATE ZURG_DOS_EXE="${ZURG_DOS_EXE}")
  add_dependencies(zurg_mz_tests zurg_dos_exe)
  gtest_discover_tests(zurg_mz_tests DISCOVERY_TIMEOUT 60)

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME dosbox.zurg02_against_the_virtual_pc
           COMMAND Python3::Interpreter -B ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/dosbox_test.py ${ZURG_DOS_EXE}
                   ${_ticks} $<TARGET_FILE:zurg>)
  set_tests_properties(dosbox.zurg02_against_the_virtual_pc PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77
                                                                  RESOURCE_LOCK zurg_xvfb)  # one Xvfb at a time
endif()
