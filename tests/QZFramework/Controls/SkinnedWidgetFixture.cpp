/*
 * Fills a control factory with the class keys that the widget tests' skins name, each key mapped
 * to the creator template of its class, so that ReadSkin and Make can build those widgets as a
 * skin would.
 */
#include "SkinnedWidgetFixture.h"

namespace QZTest {

void RegisterSkinnedWidgetCreators(QZ::LControlFactory& factory)
{
    // Keys may share a class: the centered slider's bounds key builds a plain panel, and the text
    // box key builds a plain control.
    const struct
    {
        const char* key;
        QZ::ControlCreator creator;
    } creators[] = {
        {"Framework.Slider", &QZ::CreateControlT<QZ::LSlider>},
        {"Framework.CenteredSlider", &QZ::CreateControlT<QZ::LCenteredSlider>},
        {"Framework.CenteredSliderBounds", &QZ::CreateControlT<QZ::LPanel>},
        {"Framework.Knob", &QZ::CreateControlT<QZ::LKnob>},
        {"Framework.NumericUpDown", &QZ::CreateControlT<QZ::LNumericUpDown>},
        {"Framework.LevelMeter", &QZ::CreateControlT<QZ::LLevelMeter>},
        {"Framework.ProgressBar", &QZ::CreateControlT<QZ::LProgressBar>},
        {"Framework.SplitterV", &QZ::CreateControlT<QZ::LSplitterV>},
        {"Framework.SplitterH", &QZ::CreateControlT<QZ::LSplitterH>},
        {"Framework.StatusBar", &QZ::CreateControlT<QZ::LStatusBar>},
        {"Framework.ToolTip", &QZ::CreateControlT<QZ::LToolTip>},
        // The parts' own classes.
        {"Framework.Panel", &QZ::CreateControlT<QZ::LPanel>},
        {"Framework.Label", &QZ::CreateControlT<QZ::LLabel>},
        {"Framework.Button", &QZ::CreateControlT<QZ::LButton>},
        {"Framework.TextBox", &QZ::CreateControlT<QZ::LControl>},
    };
    for (const auto& entry : creators)
        factory.RegisterCreator(QZ::String(entry.key), entry.creator);
}

} // namespace QZTest
