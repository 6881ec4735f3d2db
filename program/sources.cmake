# The reader program's sources, listed once for every build that compiles it: the desktop build
# (CMakeLists.txt), the DOS executable (dos/dos.cmake) and the web page (frontends/web).
#
#   ZURG_PROGRAM_ROUTINES   the routines, the same source for the virtual PC and a real 386
#   ZURG_PROGRAM_VIRTUAL_PC the program as an executable for the virtual PC's DOS
#
# Paths are absolute, so that a build file in any folder can use them.
set(_program_dir ${CMAKE_CURRENT_LIST_DIR})
set(ZURG_PROGRAM_ROUTINES ${_program_dir}/shell.cpp ${_program_dir}/timer.cpp ${_program_dir}/reader.cpp)
set(ZURG_PROGRAM_VIRTUAL_PC ${_program_dir}/program.cpp)
unset(_program_dir)
