#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "ControlFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::Color;
using QZ::LControl;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

RCPtr<QZ::LLookDescriptor> SolidLook(const Color& colour, int inset = 0)
{
    RCPtr<QZ::LColorizer> colorizer(
        new QZ::LColorizer(String("c"), QZ::IColorizer::kSolid, colour, colour, PointT<float>(), PointT<float>()));
    RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
        String("p"), String(), RectT<int>(), PointT<int>(4, 4), 0, colorizer, 1.0f, String(), RectT<int>()));
    RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(String("solid")));
    look->mClientPart = RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, inset, inset, -inset, -inset, false, 0, false, 0));
    return look;
}

class ControlDrawing : public QZTest::ToolkitDrawing
{
};

// A red root whose client area is inset by 2, a blue child at (10, 10) of 8 x 8 inside the
// client area, a hidden green child over it, and a child scrolled out of view.
TEST_F(ControlDrawing, LooksThenVisibleChildrenInsideTheClientArea)
{
    QZTest::ControlTestHost host(40, 30);
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 40, 30, {SolidLook(Color(1, 0, 0, 1), 2)}), nullptr);
    host.Adopt(root);
    RCPtr<LControl> blue = QZTest::Create(QZTest::SizedDescriptor("blue", 8, 8, {SolidLook(Color(0, 0, 1, 1))}), root.Get());
    RCPtr<LControl> green = QZTest::Create(QZTest::SizedDescriptor("green", 8, 8, {SolidLook(Color(0, 1, 0, 1))}), root.Get());
    RCPtr<LControl> edge = QZTest::Create(QZTest::SizedDescriptor("edge", 20, 20, {SolidLook(Color(1, 1, 0, 1))}), root.Get());
    QZ::LLayoutDescriptor::PositionSpec position;
    position.mAbs = 8;
    QZ::LLayoutDescriptor::SizeSpec size;
    size.mAbs = 8;
    blue->SetAxisPlacement(0, position, size);
    blue->SetAxisPlacement(1, position, size);
    green->SetAxisPlacement(0, position, size);
    green->SetAxisPlacement(1, position, size);
    green->SetVisible(false);
    position.mAbs = 30; // reaches past the client area's right edge (38)
    edge->SetAxisPlacement(0, position, size);

    RCPtr<QZ::LRenderContextInfo> context = Context(40, 30);
    QZ::RgnLight region;
    region.AddArea(RectT<double>(0, 0, 40, 30));
    std::vector<LControl*> unclipped;
    mRenderer->RenderStart(context);
    EXPECT_EQ(0, root->Draw(mRenderer, region, unclipped, false));
    mRenderer->RenderFinish(context);

    const struct
    {
        int x, y;
        std::uint32_t argb;
    } points[] = {
        {0, 0, 0x00000000u},   // outside the client part
        {3, 3, 0xFFFF0000u},   // the root's client
        {10, 10, 0xFF0000FFu}, // blue at client (8, 8) + inset 2
        {17, 17, 0xFF0000FFu},
        {18, 18, 0xFFFF0000u},
        {35, 12, 0xFFFFFF00u}, // edge child inside the client area
        {38, 12, 0x00000000u}, // clipped at the client area's right edge
    };
    for (const auto& p : points)
        EXPECT_EQ(p.argb, Pixel(context, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(unclipped.empty());
    EXPECT_FALSE(root->IsTransparentAt(PointT<int>(3, 3)));
    EXPECT_TRUE(root->IsTransparentAt(PointT<int>(0, 0)));
}

TEST_F(ControlDrawing, ADrawInTheWrongPassIsRefused)
{
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 4, 4), nullptr);
    QZ::RgnLight region;
    std::vector<LControl*> unclipped;
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), root->Draw(mRenderer, region, unclipped, true));
}

} // namespace
