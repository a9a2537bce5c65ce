#pragma once
// The GoogleTest fixture of the view harness (ViewHarness.h): a view test draws pictures with
// Picture(name); when the test fails they are written as PNG files, named
// "<suite>.<test>.<name>.png", so the failure can be looked at. QZ_TEST_PICTURES=1 writes them for
// passing tests too; QZ_TEST_PICTURE_DIR names the folder (default: the working folder).
//
//   class TabViewTest : public QZTest::ViewTest { ... };
//   TEST_F(TabViewTest, PassingMovesOn)
//   {
//       ...
//       const auto picture = Picture("after pass");
//       EXPECT_EQ(kGreen, Pixel(picture, 10, 10));
//   }

#include "ViewHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace QZTest {

class ViewTest : public ::testing::Test, public ViewHarness
{
protected:
    explicit ViewTest(int width = 480, int height = 320)
        : ViewHarness(width, height)
    {
    }

    ~ViewTest() override
    {
        if (!HasFailure() && !PicturesWanted())
            return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have "/" in their names: the file stays in the folder.
        std::string test = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(test.begin(), test.end(), '/', '.');
        for (const auto& picture : mPictures)
            WritePng(picture.second, PictureFolder() + test + "." + picture.first);
    }

    // The window drawn now, kept under the name for writing.
    QZ::RCPtr<QZ::LRenderContextInfo> Picture(const std::string& name)
    {
        QZ::RCPtr<QZ::LRenderContextInfo> picture = Draw();
        mPictures.emplace_back(name, picture);
        return picture;
    }

    static bool PicturesWanted()
    {
        const char* always = std::getenv("QZ_TEST_PICTURES");
        return always != nullptr && std::string(always) == "1";
    }
    static std::string PictureFolder()
    {
        const char* folder = std::getenv("QZ_TEST_PICTURE_DIR");
        return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" : std::string();
    }

    std::vector<std::pair<std::string, QZ::RCPtr<QZ::LRenderContextInfo>>> mPictures;
};

} // namespace QZTest
