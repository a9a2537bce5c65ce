# Compiler settings shared by every target of ours. The toolkit gets its own (see Toolkit.cmake).

# Results must be the same on the board's ARM and on x86-64 PCs: no fused multiply-add contraction
# and no fast-math anywhere.
set(QZ_FP_FLAGS -ffp-contract=off -fno-fast-math)

# At 32 bits (the board), file offsets, sizes and inode numbers are 64-bit only with large-file
# support: without it files over 2 GiB cannot be opened or positioned, and directory listings fail
# where the file system hands out 64-bit entry positions. No-op at 64 bits. Everything is compiled
# with it, the toolkit too, so that no interface sees two sizes of off_t.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()

# Linking: the sanitizer test executables carry many objects with debug information, and the
# default linker took about twice as long on them as LLVM's lld. The first of QZ_LINKERS that the
# compiler driver can use is taken: lld on x86 (Debian's lld), gold for the ARM cross compiler
# (whose driver looks only for a target-prefixed lld). QZ_LINKERS=bfd keeps the default.
set(QZ_LINKERS "lld;gold" CACHE STRING "Linkers to try, in order (-fuse-ld=<name>; bfd for the default)")
include(CheckLinkerFlag)
foreach(linker ${QZ_LINKERS})
  if(linker STREQUAL "bfd")
    break()
  endif()
  check_linker_flag(CXX -fuse-ld=${linker} QZ_HAVE_LINKER_${linker})
  if(QZ_HAVE_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

set(CMAKE_CXX_FLAGS_TEST "-O1 -g -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_TEST "-O1 -g -fno-omit-frame-pointer")
# Test with GCC: no variable-tracking assignments, which can take most of a file's compile time
# (large table initialisers) and only add where-is-this-local to the debug information; sanitizer
# reports (file, line, inlined frames) do not use them.
foreach(lang CXX C)
  if(CMAKE_${lang}_COMPILER_ID STREQUAL "GNU")
    string(APPEND CMAKE_${lang}_FLAGS_TEST " -fno-var-tracking-assignments")
  endif()
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_TEST "")
set(CMAKE_SHARED_LINKER_FLAGS_TEST "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1")
set(CMAKE_C_FLAGS_RELEASE "-O2 -g1")

# Sanitizers: the Test configuration uses ASan + UBSan; QZ_TSAN=ON uses ThreadSanitizer in any
# configuration. Our code gets the full set; the toolkit only the memory or thread checker
# (its own undefined-behaviour findings are not ours to fix).
set(QZ_SANITIZE_FLAGS "")
set(QZ_TEST_CODE_SANITIZE_FLAGS "")
set(QZ_TOOLKIT_SANITIZE_FLAGS "")
set(QZ_TEST_ENVIRONMENT "")
set(QZ_TEST_LINK_FLAGS "")
if(QZ_TSAN)
  set(QZ_SANITIZE_FLAGS -fsanitize=thread)
  set(QZ_TEST_CODE_SANITIZE_FLAGS -fsanitize=thread)
  set(QZ_TEST_ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp second_deadlock_stack=1")
  set(QZ_TOOLKIT_SANITIZE_FLAGS -fsanitize=thread)
elseif(CMAKE_BUILD_TYPE STREQUAL "Test")
  set(QZ_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # Test code itself gets the memory checker only: the undefined-behaviour checks belong to the
  # code under test (compiled with them in its libraries), and instrumenting test bodies with them
  # took about 40 % of each test file's compile time.
  set(QZ_TEST_CODE_SANITIZE_FLAGS -fsanitize=address)
  set(QZ_TOOLKIT_SANITIZE_FLAGS -fsanitize=address)
  # Every test case starts a process of its own. In a position-independent executable the
  # sanitizers' metadata means hundreds of thousands of start-up relocations per process; a
  # position-dependent test executable has none of them.
  set(QZ_TEST_LINK_FLAGS -no-pie)
endif()
if(QZ_SANITIZE_FLAGS)
  add_link_options(${QZ_SANITIZE_FLAGS})
endif()

# Warnings on our code. With clang (the test and board builds): no -Woverloaded-virtual, which
# fires wherever a class adds an overload beside a virtual of its base or overrides one of a set;
# the framework's controls, notifications and engines do that on purpose (the base's other
# overloads stay reachable through the base).
set(QZ_WARNING_FLAGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND QZ_WARNING_FLAGS -Wno-overloaded-virtual)
endif()

# Precompiled headers with clang: a .pch carries its headers' time stamps by default, and then a
# header cached by ccache from another checkout is refused; without them ccache can serve both
# the header and the files that use it (see CCACHE_SLOPPINESS in scripts/build.sh).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# Applied to every target whose sources are ours.
function(qz_our_code target)
  target_compile_options(${target} PRIVATE ${QZ_WARNING_FLAGS} ${QZ_FP_FLAGS} ${QZ_SANITIZE_FLAGS})
endfunction()

# Applied to test executables instead: unoptimised, with the test code's sanitizer set.
function(qz_test_code target)
  target_compile_options(${target} PRIVATE ${QZ_WARNING_FLAGS} ${QZ_FP_FLAGS} ${QZ_TEST_CODE_SANITIZE_FLAGS} -O0)
endfunction()
