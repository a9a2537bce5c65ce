// libFuzzer entry for the property-list reader (see XNodeFuzzBody.h). Build with
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQZ_BUILD_FUZZERS=ON ...
// and run: xnode_fuzz fuzz/corpus/xnode -max_total_time=60 -close_fd_mask=2
// (the mask silences the reader's line per refused document; the fuzzer's own reports still show)
#include "XNodeFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzXNodeInput(data, size);
}
