// The power key without a main window: the trace line and one assertion, nothing else. (With the
// main window the key reaches the device view's shutdown, tested with the device view.)
#include "Panel/Main/Application.h"

#include "ApplicationFixture.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

TEST(PowerButton, WithoutAMainWindowTheKeyIsTracedAndAsserted)
{
    QZTest::ApplicationHolder app;
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture trace;
    app->OnPowerButtonPressed();
    EXPECT_NE(std::string::npos, trace.Stop().find("LApplication::OnPowerButtonPressed"));
    EXPECT_TRUE(asserts.Fired(ApplicationTexts::kSourcePath, ApplicationTexts::kLinePowerNoMainWindow));
    EXPECT_EQ(1u, asserts.Count());
}
