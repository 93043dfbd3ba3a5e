# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads) against a Qt, ICU and
# SQLite built for that target (scripts/windows-toolchain makes or unpacks them). The folder that holds
# prefix-icu/ and icu-prefix/ comes from VANTREL_WINDOWS_TOOLCHAIN (a cache variable or the
# environment); the host tools (moc, rcc, uic) are Debian's qt6-base-dev-tools of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW}-windres)

if(NOT VANTREL_WINDOWS_TOOLCHAIN)
    set(VANTREL_WINDOWS_TOOLCHAIN "$ENV{VANTREL_WINDOWS_TOOLCHAIN}")
endif()
if(NOT IS_DIRECTORY "${VANTREL_WINDOWS_TOOLCHAIN}/prefix-icu")
    message(FATAL_ERROR "VANTREL_WINDOWS_TOOLCHAIN must name the folder with prefix-icu/ and icu-prefix/ "
                        "(scripts/windows-toolchain prints it); got '${VANTREL_WINDOWS_TOOLCHAIN}'")
endif()
# try_compile projects run this file again: hand the folder on to them.
set(ENV{VANTREL_WINDOWS_TOOLCHAIN} "${VANTREL_WINDOWS_TOOLCHAIN}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_TOOLCHAIN)

set(VANTREL_WINDOWS_QT "${VANTREL_WINDOWS_TOOLCHAIN}/prefix-icu")
set(VANTREL_WINDOWS_ICU "${VANTREL_WINDOWS_TOOLCHAIN}/icu-prefix")

set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW} "${VANTREL_WINDOWS_QT}" "${VANTREL_WINDOWS_ICU}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(PREPEND CMAKE_PREFIX_PATH "${VANTREL_WINDOWS_QT}")

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
