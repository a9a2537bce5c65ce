// libFuzzer entry for the skin and string-table reader (see ControlFactoryFuzzBody.h). Build with
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQZ_BUILD_FUZZERS=ON ...
// and run: skin_fuzz fuzz/corpus/skins -max_total_time=60 -close_fd_mask=2
// (the mask silences the assertion lines that doubtful input prints; the fuzzer's own reports still show)
#include "ControlFactoryFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzSkinInput(data, size);
}
