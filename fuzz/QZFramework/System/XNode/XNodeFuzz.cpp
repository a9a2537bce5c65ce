// libFuzzer entry for the property-list reader (see XNodeFuzzBody.h). Build with
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQZ_BUILD_FUZZERS=ON ...
// and run: xnode_fuzz fuzz/corpus/xnode -max_total_time=60
#include "XNodeFuzzBody.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader prints one line per refused document; a fuzzing run would print millions.
    std::freopen("/dev/null", "w", stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzXNodeInput(data, size);
}
