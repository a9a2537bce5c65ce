// libFuzzer entry for the storage readers (see StorageFuzzBody.h). Build with
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQZ_BUILD_FUZZERS=ON ...
// and run: storage_fuzz <a copy of fuzz/corpus/storage> -max_total_time=60 -max_len=512
#include "StorageFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzOneInput(data, size);
}
