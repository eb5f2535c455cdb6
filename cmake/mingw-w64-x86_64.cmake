# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64). The posix
# thread model, because tarq's loopback ports use std::thread; everything is linked statically
# but the system DLLs, so ztk2.dll and Tarq64.exe need nothing beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZTK2_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZTK2_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZTK2_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZTK2_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ZTK2_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${ZTK2_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# -static also takes winpthread from its archive instead of libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
