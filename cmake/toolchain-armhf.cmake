# Cross build for the board's 32-bit ARM (armhf) with Debian's cross compiler and the armhf
# libraries installed through multiarch (/usr/lib/arm-linux-gnueabihf). Executables run under
# qemu-user: CTest and test discovery start them through the emulator, and the emulator finds
# the armhf dynamic loader and libraries in the multiarch folders of the machine's own root.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The armhf library root: "/" with multiarch (the loader is /lib/ld-linux-armhf.so.3).
set(QZ_ARMHF_ROOT / CACHE PATH "Root the emulator looks for the armhf loader and libraries in")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${QZ_ARMHF_ROOT})

# Libraries, headers and packages of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config answers with the armhf .pc files. Set here, so that every re-configure (the source
# globs are re-checked at every build) sees the same.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# The toolkit's modules are sources shared by every architecture, but Debian's CMake package that
# locates them is installed for the build machine's architecture only (and its version check
# refuses another pointer size): the cross build names the modules' folder itself.
set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "The toolkit's modules (architecture-independent)")

# GCC notes on every std::initializer_list or struct argument that the ARM calling convention
# passed differently before GCC 7.1: nothing here links code built that long ago.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
