// A value's road through the generated modules: the device finds the owner of an id (device,
// device tests, audio quality test, configuration) and the owner forwards the write to the top,
// against a plain table of owners indexed by offset doing the same lookup and store. The second
// pair builds the encoders' subtree (module, seven elements, monitor) and binds it, against a plain
// vector of eight values.

#include "DeviceControl/GeneratedCode/Engine/Src/Device.h"
#include "DeviceControl/GeneratedCode/Engine/Src/EncodersTest.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The top of the tree: keeps the last value of each id, as the root's cache would.
class BenchRoot : public LParameterizedModule
{
public:
    BenchRoot() { LParameterizedModule::Init(nullptr, 0, 0); }
    std::int32_t ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override
    {
        mValues[static_cast<unsigned>(descriptor.mID)] = value;
        return 0;
    }

    std::vector<QZ::Variant> mValues = std::vector<QZ::Variant>(188);
};

void DeviceRoutesAndForwardsAConfigurationValue(benchmark::State& state)
{
    QZ::RCPtr<BenchRoot> root(new BenchRoot());
    QZ::RCPtr<LDevice> device = LDevice::Create();
    device->Init(root.Get(), 0, 0);
    int i = 0;
    for (auto _ : state) {
        const QZ::ParamDescriptor descriptor(149 + i % 20);
        const QZ::RCPtr<LParameterizedModule> owner = device->FindModule(descriptor.mID);
        benchmark::DoNotOptimize(owner->SetParamValue(descriptor, QZ::Variant(i & 3), false));
        ++i;
    }
}

void ReferenceOwnerTableForwardsAConfigurationValue(benchmark::State& state)
{
    std::vector<QZ::Variant> values(188);
    std::vector<int> owners(188);
    for (int id = 0; id < 188; ++id)
        owners[static_cast<unsigned>(id)] = id / 2;
    int i = 0;
    for (auto _ : state) {
        const QZ::ParamDescriptor descriptor(149 + i % 20);
        const int owner = owners[static_cast<unsigned>(descriptor.mID)];
        benchmark::DoNotOptimize(owner);
        values[static_cast<unsigned>(descriptor.mID)] = QZ::Variant(i & 3);
        benchmark::DoNotOptimize(values.data());
        ++i;
    }
}

void EncodersCreateAndBind(benchmark::State& state)
{
    QZ::RCPtr<BenchRoot> root(new BenchRoot());
    for (auto _ : state) {
        QZ::RCPtr<LEncodersTest> encoders = LEncodersTest::Create();
        encoders->Init(root.Get(), 69, 0);
        benchmark::DoNotOptimize(encoders.Get());
    }
}

void ReferenceEightValues(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<QZ::Variant> values(8);
        benchmark::DoNotOptimize(values.data());
    }
}

} // namespace

BENCHMARK(DeviceRoutesAndForwardsAConfigurationValue);
BENCHMARK(ReferenceOwnerTableForwardsAConfigurationValue);
BENCHMARK(EncodersCreateAndBind);
BENCHMARK(ReferenceEightValues);
