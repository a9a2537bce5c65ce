#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"

#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {
namespace AQT2 {

namespace {

constexpr const char* kUnsupportedSampleRateText =
    "Runtime Error : Sample rate is not suppoerted :  : Panel/Engine/TestAppCommon/AQT2AWeightingFilter : Line 169";

// A sample rate matches a table when it lies within this distance of it (an exact match in effect).
constexpr double kRateTolerance = 2.220446049250313e-15;

constexpr int kNumStages = 3;

struct RateTable
{
    double sampleRate;
    // Per stage b0, b1, b2, a1, a2 for a0 = 1. Stages 1 and 2 put their zero pairs near 0 Hz,
    // stage 3 near the Nyquist frequency; which pole pair sits in which stage differs per rate.
    double stages[kNumStages][5];
};

// Tried in this order. The 88200 Hz values carry fewer digits than the others and are used as
// they are.
constexpr RateTable kTables[] = {
    {44100.0,
     {{0.2557411252042577, -0.5114459431650642, 0.25570482053778554, -0.14053608242071203, 0.00493759761554039},
      {1.0, -2.0001419687327253, 1.0001419788113322, -1.8849012175150883, 0.8864214718937374},
      {1.0, 1.9999999999999987, 0.9999999999999984, -1.9941388811800311, 0.9941474693575327}}},
    {48000.0,
     {{0.2343017922995133, -0.4685703210704984, 0.2342685311319304, -0.2245584580597797, 0.0126066252715466},
      {1.0, -2.0001419687327253, 1.0001419788113322, -1.9946144560300136, 0.9946217070513345},
      {1.0, 1.9999999999999987, 0.9999999999999984, -1.8938704946860845, 0.8951597690611437}}},
    {88200.0,
     {{0.111887636688211, -0.223759388830434, 0.11187175326966, -1.997067296007216, 0.997069446217575},
      {1.0, -2.000141968732725, 1.000141978811332, -0.788728610909004, 0.155523205416611},
      {1.0, 1.999999999999999, 0.999999999999998, -1.941142658734935, 0.94153394448275}}},
    {96000.0,
     {{0.0995189897597275, -0.1990238509345967, 0.0995048621776736, -0.8590731028374434, 0.1845016490046918},
      {1.0, -2.0001419687327253, 1.0001419788113322, -1.9973054177990084, 0.9973072330113711},
      {1.0, 1.9999999999999987, 0.9999999999999984, -1.9458245235889224, 0.9461555999214731}}},
    {176400.0,
     {{0.0394521538121251, -0.0788987066519701, 0.0394465532373852, -1.2863044269314148, 0.4136447696858974},
      {1.0, -2.0001419687327253, 1.0001419788113322, -1.9985331804510458, 0.9985337185376351},
      {1.0, 1.9999999999999987, 0.9999999999999984, -1.9702317902220539, 0.9703310719149423}}},
    {192000.0,
     {{0.0343321342454871, -0.0686593944013837, 0.0343272605018448, -1.998652303030942, 0.9986527572289803},
      {1.0, -2.0001419687327253, 1.0001419788113322, -1.3346466030866193, 0.4453203887826529},
      {1.0, 1.9999999999999987, 0.9999999999999984, -1.9726247835570785, 0.9727086884474254}}},
};

bool AQT2AWeightingFilterMatches(double sampleRate, double rate)
{
    if (sampleRate > rate)
        return sampleRate - rate < kRateTolerance;
    if (sampleRate <= rate)
        return rate - sampleRate < kRateTolerance;
    return false; // NaN
}

} // namespace

AWeightingFilter::AWeightingFilter(unsigned numChannels, double sampleRate)
    : MultiChannelBiquadFilterSection<double>(numChannels)
{
    const RateTable* table = nullptr;
    for (const RateTable& t : kTables)
    {
        if (AQT2AWeightingFilterMatches(sampleRate, t.sampleRate))
        {
            table = &t;
            break;
        }
    }
    if (table == nullptr)
        ThrowRuntimeError(kUnsupportedSampleRateText);

    BiquadFilterSectionT<double> section;
    for (const auto& row : table->stages)
        section.Append(BiquadFilterT<double>(BiquadFilterCoefficientsT<double>(row[0], row[1], row[2], 1.0, row[3], row[4])));
    SetSection(section);
}

} // namespace AQT2
} // namespace QZ
