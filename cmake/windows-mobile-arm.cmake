# Device build of the two libraries with a Windows Mobile SDK and the Visual
# Studio 2008 generator (CMake 3.25 to 3.29; later versions dropped that
# generator). Not usable on Linux. Example:
#   cmake -S . -B build-ce -G "Visual Studio 9 2008" \
#     -A "Windows Mobile 6 Professional SDK (ARMV4I)" \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/windows-mobile-arm.cmake -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF
#   cmake --build build-ce --config Release --target tessel2 tesselsetup
# The SDK's own headers (aygshell.h, todaycmn.h) and libraries (coredll,
# aygshell, commctrl) are used; the SDK defines _WIN32_WCE itself.
set(CMAKE_SYSTEM_NAME WindowsCE)
# Windows Mobile 6 is Windows CE 5.2; Pocket PC 2003's SDK is 4.20.
if(NOT CMAKE_SYSTEM_VERSION)
  set(CMAKE_SYSTEM_VERSION 5.02)
endif()
set(CMAKE_SYSTEM_PROCESSOR ARMV4I)
