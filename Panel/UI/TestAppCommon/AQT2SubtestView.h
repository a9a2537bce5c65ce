#pragma once
// QZ::AQT2::LSubtestView: one row of an audio quality configuration page, one subtest: its number,
// its name, the lowest and highest value that pass, and the measured value, whose look shows the
// verdict (one look per result code: 0 untested, 1 failed, 2 passed, 3 testing). The configuration
// page hands it finished texts; the row only puts them into its labels.
//
// Creator: QZ::CreateControlT<QZ::AQT2::LSubtestView> (look
// "TestApp.Device.AutomaticAudioQualitySubtestView"). Message thread only.

#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace SubtestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2SubtestView";
// The five labels, each with the line of its missing-child exception.
constexpr const char* kIdLabel = "idLabel";
constexpr const char* kNameLabel = "nameLabel";
constexpr const char* kMinValueLabel = "minValueToPassLabel";
constexpr const char* kMaxValueLabel = "maxValueToPassLabel";
constexpr const char* kMeasuredValueLabel = "measuredValueLabel";
constexpr int kLineNoIdLabel = 30;
constexpr int kLineNoNameLabel = 33;
constexpr int kLineNoMinValueLabel = 36;
constexpr int kLineNoMaxValueLabel = 39;
constexpr int kLineNoMeasuredValueLabel = 42;
} // namespace SubtestViewTexts

class LSubtestView : public LPanel
{
public:
    LSubtestView(LControl* parent, const String& name);
    ~LSubtestView() override;

    // The panel's Initialize, then the five labels; a missing one (or one of another class) throws
    // "Runtime Error : Null Pointer : Cannot find child <name>".
    QZRESULT Initialize() override;

    void SetId(const String& text);
    // The description's name.
    void SetName(const SubtestDescription& description);
    void SetMinValue(const String& text);
    void SetMaxValue(const String& text);
    // The text, then look number `result` alone.
    void SetMeasuredValue(const String& text, std::int32_t result);

    // The measured-value label (tests read its text and look).
    const RCPtr<LMultiLookLabel>& GetMeasuredValueLabel() const { return mMeasuredValueLabelRCPtr; }

private:
    RCPtr<LLabel> mIdLabelRCPtr;
    RCPtr<LLabel> mNameLabelRCPtr;
    RCPtr<LLabel> mMinValueLabelRCPtr;
    RCPtr<LLabel> mMaxValueLabelRCPtr;
    RCPtr<LMultiLookLabel> mMeasuredValueLabelRCPtr;
};

} // namespace AQT2

extern template void CreateControlT<AQT2::LSubtestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
