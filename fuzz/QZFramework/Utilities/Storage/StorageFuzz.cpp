// libFuzzer entry for the storage readers (see StorageFuzzBody.h). Build with
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQZ_BUILD_FUZZERS=ON ...
// and run: storage_fuzz fuzz/corpus/storage -max_total_time=60
#include "StorageFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzOneInput(data, size);
}
