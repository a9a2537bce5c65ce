#pragma once
// A toolkit renderer drawing into offscreen contexts, installed as the application's measuring
// renderer with a settable clock. Pixels are read back from a context's front image; when a test
// fails, the pictures it drew are written as PNG files into the working folder (named after the
// test) so the failure can be looked at; QZ_TEST_PICTURES=1 writes them for passing tests too.

#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace QZTest {

class ToolkitDrawing : public ::testing::Test
{
protected:
    // The environment (with its clock) is installed before the renderer reads the clock.
    ToolkitDrawing()
        : mEnvironment(QZ::RCPtr<QZ::LMeasurementRenderer>())
        , mToolkit(new QZ::LJUCERenderer())
        , mRenderer(mToolkit)
    {
        mEnvironment.mRenderer = mRenderer;
    }

    ~ToolkitDrawing() override
    {
        const char* always = std::getenv("QZ_TEST_PICTURES");
        if (!HasFailure() && !(always != nullptr && std::string(always) == "1"))
            return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        for (size_t i = 0; i < mContexts.size(); ++i)
            mContexts[i]->WriteImageFile(
                (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(i)).c_str());
    }

    QZ::RCPtr<QZ::LRenderContextInfo> Context(int width, int height, bool offscreen = true)
    {
        QZ::RCPtr<QZ::LRenderContextInfo> context;
        mRenderer->CreateRenderContext(QZ::RectT<int>(0, 0, width, height), 0, offscreen, context);
        mContexts.push_back(context);
        return context;
    }

    static juce::Image& Front(const QZ::RCPtr<QZ::LRenderContextInfo>& context)
    {
        return *static_cast<QZ::LJUCERenderContextInfo*>(context.Get())->GetFrontImage();
    }

    static std::uint32_t Pixel(const QZ::RCPtr<QZ::LRenderContextInfo>& context, int x, int y)
    {
        return Front(context).getPixelAt(x, y).getARGB();
    }

    static QZ::Color Argb(std::uint32_t argb) { return QZ::Color::FromARGB(argb); }

    ScopedGraphicsEnvironment mEnvironment;
    QZ::LJUCERenderer* mToolkit;
    QZ::RCPtr<QZ::LRenderer> mRenderer;
    std::vector<QZ::RCPtr<QZ::LRenderContextInfo>> mContexts;
};

} // namespace QZTest
