# Cross-compiling for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain, against the
# arm64 packages of the same release installed beside this machine's own (multiarch: their
# libraries in /usr/lib/aarch64-linux-gnu, their headers shared). What the build makes for
# arm64 and then runs (the title's rasteriser, the tests) runs under qemu's user-mode emulator,
# the arm64 dynamic loader and libraries taken from this machine's own root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the arm64 packages' .pc files only (and the shared ones of wayland-protocols).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
