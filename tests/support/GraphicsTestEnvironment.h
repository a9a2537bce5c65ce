#pragma once
// Test stand-ins for what the drawing layer asks of the application: a measuring renderer of fixed
// metrics (every character the same advance, so layouts are exact to the pixel) and an environment
// that installs a renderer and a settable millisecond counter while it lives; the text of an
// exception a call raises.

#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace QZTest {

// Height 20, ascent -16, descent 4; each character `advance` pixels wide (10 by default).
class FixedMetricsRenderer : public QZ::LMeasurementRenderer
{
public:
    explicit FixedMetricsRenderer(float advance = 10.0f)
        : mAdvance(advance)
    {
    }

    QZ::QZRESULT GetFontMetrics(const QZ::LFont&, std::int32_t& height, std::int32_t& ascent,
                                std::int32_t& descent) override
    {
        ++mMetricsCalls;
        height = 20;
        ascent = -16;
        descent = 4;
        return QZ::kResultOk;
    }

    QZ::RectT<float> MeasureText(const QZ::String& text, const QZ::LFont&) override
    {
        ++mMeasureCalls;
        if (text.IsEmpty())
            return QZ::RectT<float>();
        return QZ::RectT<float>(0.0f, -16.0f, mAdvance * static_cast<float>(std::strlen(text.GetCString())), 20.0f);
    }

    float mAdvance;
    int mMetricsCalls = 0;
    int mMeasureCalls = 0;
};

class ScopedGraphicsEnvironment : public QZ::IGraphicsEnvironment
{
public:
    explicit ScopedGraphicsEnvironment(const QZ::RCPtr<QZ::LMeasurementRenderer>& renderer)
        : mRenderer(renderer)
    {
        QZ::SetGraphicsEnvironment(this);
    }
    ~ScopedGraphicsEnvironment() { QZ::SetGraphicsEnvironment(nullptr); }
    ScopedGraphicsEnvironment(const ScopedGraphicsEnvironment&) = delete;
    ScopedGraphicsEnvironment& operator=(const ScopedGraphicsEnvironment&) = delete;

    QZ::RCPtr<QZ::LMeasurementRenderer> GetMeasurementRenderer() override { return mRenderer; }
    std::uint32_t GetMillisecondCounter() override { return mMilliseconds; }

    QZ::RCPtr<QZ::LMeasurementRenderer> mRenderer;
    std::uint32_t mMilliseconds = 1000;
};

// The text of what the call raises, or "no exception".
inline std::string RaisedText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "no exception";
}

} // namespace QZTest
