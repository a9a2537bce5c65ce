/*
 * Drives the jog wheel display controller against simulated display ports and checks it from the
 * outside. It covers what each send returns while closed, and how open, close, reopen and
 * TakeClient move the MIDI client and the controller's two reference counts. It also checks which
 * bytes land on which display and which echoes get traced. Opens take their properties from
 * DisplayProperties(n), and the display models record brightness, pictures, refusals and decode
 * commands for the checks.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayController.h"

#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"

#include "JogWheelDisplayTestSupport.h"
#include "StderrCapture.h"
#include "TestEngineSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QZTest::Bytes;
using QZTest::DisplayProperties;
using Controller = QZ::RCPtr<QZ::LJogWheelDisplayController>;

// The result every refused send returns; the tests only compare against it.
constexpr QZ::QZRESULT kNotAllowed = static_cast<QZ::QZRESULT>(0x8000FFFFu);
// Start of the trace line written when a decode command comes back from a display; the device id
// follows it.
constexpr const char* kEchoLine = "Received \"Enable Images Decoding\" message back from wheel display: deviceID=";

class JogWheelDisplayControllerTest : public QZTest::JogDisplayUnitFixture
{
};

TEST_F(JogWheelDisplayControllerTest, EverySendingOperationRefusesWhileClosed)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    const QZ::JogWheelDisplayTestImageProvider pictures;
    // One call per sending operation, so the same list is checked before any open and again after
    // a close.
    const std::vector<std::function<QZ::QZRESULT()>> sends = {
        [&] { return controller->SetBrightness(1.0); },
        [&] { return controller->EnableImageDecoding(); },
        [&] { return controller->EnableDisplayElements(1, 1, 0); },
        [&] { return controller->SetDisplayElementARGB(0, 0xFF000000u); },
        [&] { return controller->UploadAlbumArtworkPNG(1, pictures.GetImage(0, 0)); },
    };
    for (const auto& send : sends)
        EXPECT_EQ(send(), kNotAllowed);
    // After a close as well.
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    controller->Close();
    for (const auto& send : sends)
        EXPECT_EQ(send(), kNotAllowed);
    EXPECT_FALSE(controller->IsOpen());
    // Nothing reached the first display, so neither the open and close nor any refused send put a
    // message on its port.
    EXPECT_TRUE(DisplayMessages(0).empty());
}

TEST_F(JogWheelDisplayControllerTest, OpeningMissingPortsReturnsTheClientsFailureAndStaysClosed)
{
    // With the first display's ports gone the client cannot open; the negative result is passed
    // back and nothing is left held: no contained reference, only the test's own.
    Midi().Unplug(QZTest::DisplayName(0));
    Controller controller = QZ::LJogWheelDisplayController::Create();
    EXPECT_LT(controller->Open(DisplayProperties(0)), 0);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(controller->ContainedRefCount.Get(), 0);
    EXPECT_EQ(controller->RefCount.Get(), 1);
}

TEST_F(JogWheelDisplayControllerTest, OpenCloseOpenHoldsOneClientAndOneContainedReference)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    controller->Close();
    ASSERT_EQ(controller->Open(DisplayProperties(1)), 0);
    // Opening again with the same properties keeps a single client, so the counts stay at one
    // contained reference and one more than the test's own.
    ASSERT_EQ(controller->Open(DisplayProperties(1)), 0);
    EXPECT_TRUE(controller->IsOpen());
    EXPECT_EQ(controller->ContainedRefCount.Get(), 1);
    EXPECT_EQ(controller->RefCount.Get(), 2);
    // The last open's properties address the second display only.
    ASSERT_EQ(controller->SetBrightness(0.25), 0);
    ASSERT_TRUE(Midi().WaitUntilDelivered(1000));
    // 0.25 scales to 31 (0x1F, as the protocol test frames it), and the first display still
    // reports 127, so nothing went to it.
    EXPECT_EQ(Display(1).Brightness(), 31);
    EXPECT_EQ(Display(0).Brightness(), 127);
}

TEST_F(JogWheelDisplayControllerTest, UploadsArriveWholeInTheirSlots)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    struct Case
    {
        std::uint32_t size;
        signed char slot;
        std::size_t messages;
    };
    // Each row gives size, slot and message count (begin, data chunks, commit). 638 and 14329
    // bytes fit one data chunk, 20589 needs two, and an empty picture still sends one empty data
    // message, so three.
    for (const Case& c : {Case{638, 1, 3}, Case{20589, 2, 4}, Case{14329, 3, 3}, Case{0, 4, 3}}) {
        SCOPED_TRACE(c.size);
        Midi().ClearReceived(QZTest::DisplayName(0));
        Bytes png(c.size);
        for (std::size_t i = 0; i < png.size(); ++i)
            png[i] = static_cast<unsigned char>(i * 31 + 7);
        EXPECT_EQ(controller->UploadAlbumArtworkPNG(c.slot, png.data(), c.size), 0);
        EXPECT_EQ(DisplayMessages(0).size(), c.messages);
        EXPECT_EQ(Display(0).Picture(c.slot), png);
    }
    EXPECT_TRUE(Display(0).Refusals().empty());
}

TEST_F(JogWheelDisplayControllerTest, TracesTheEchoOfItsOwnDecodeCommandOnly)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    QZTest::StderrCapture capture;
    const auto lines = [&](const std::string& part) { return QZTest::Occurrences(capture.Text(), part); };
    ASSERT_EQ(controller->EnableImageDecoding(), 0);
    ASSERT_TRUE(QZTest::WaitFor([&] { return lines(kEchoLine) == 1; }));
    // Another display's decode command and some other message on the same port, then the display's
    // own echo once more: messages reach the controller in order, so the first two were ignored.
    const std::string display = QZTest::DisplayName(0);
    Midi().SendFromDevice(display, {0xF0, 0x00, 0x7E, 0x51, 0x30, 0x36, 0x10, 0x00, 0x00, 0xF7});
    // Another display's header (device 0x30), then command 0x7C with one byte, the brightness
    // form; neither is this display's decode echo.
    Midi().SendFromDevice(display, {0xF0, 0x00, 0x7E, 0x51, 0x10, 0x36, 0x7C, 0x00, 0x01, 0x7F, 0xF7});
    Midi().SendFromDevice(display, {0xF0, 0x00, 0x7E, 0x51, 0x10, 0x36, 0x10, 0x00, 0x00, 0xF7});
    // Only the third message can raise the count to two, and since messages arrive in order,
    // reaching two means the two before it were handled without a trace line.
    ASSERT_TRUE(QZTest::WaitFor([&] { return lines(kEchoLine) >= 2; }));
    controller->Close();
    const std::string text = capture.Stop();
    EXPECT_EQ(QZTest::Occurrences(text, kEchoLine), 2u) << text;
    EXPECT_EQ(QZTest::Occurrences(text, std::string(kEchoLine) + "10"), 2u) << text;
    // The injected messages travel from the display to the controller, so the display saw only the
    // one command from EnableImageDecoding.
    EXPECT_EQ(Display(0).DecodeCommands(), 1);
}

// For a caller under a lock: an open hands over the client open before and a client that did not
// open, and TakeClient closes the controller; each display input stays open until the caller lets
// go of the client.
TEST_F(JogWheelDisplayControllerTest, AnOpenUnderALockAndTakeClientHandTheClientsOver)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    std::vector<QZ::RCPtr<QZ::LMidiClient>> letGo;
    ASSERT_EQ(controller->Open(DisplayProperties(0), letGo), 0);
    EXPECT_TRUE(letGo.empty());
    ASSERT_EQ(controller->Open(DisplayProperties(1), letGo), 0);
    ASSERT_EQ(letGo.size(), 1u);
    // The replaced client sits in letGo and keeps the first display's input open until the vector
    // is cleared.
    EXPECT_EQ(Midi().OpenInputs(QZTest::DisplayName(0)), 1u);
    letGo.clear();
    EXPECT_EQ(Midi().OpenInputs(QZTest::DisplayName(0)), 0u);

    QZ::RCPtr<QZ::LMidiClient> taken = controller->TakeClient();
    ASSERT_NE(taken.Get(), nullptr);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(controller->ContainedRefCount.Get(), 0);
    // TakeClient leaves the controller closed with no client, so a second call returns null.
    EXPECT_EQ(controller->TakeClient().Get(), nullptr);
    EXPECT_EQ(Midi().OpenInputs(QZTest::DisplayName(1)), 1u);
    taken = QZ::RCPtr<QZ::LMidiClient>();
    EXPECT_EQ(Midi().OpenInputs(QZTest::DisplayName(1)), 0u);

    Midi().Unplug(QZTest::DisplayName(0));
    // A failed open still hands over the client it made, and leaves the controller closed with no
    // contained reference.
    EXPECT_LT(controller->Open(DisplayProperties(0), letGo), 0);
    EXPECT_EQ(letGo.size(), 1u);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(controller->ContainedRefCount.Get(), 0);
    EXPECT_EQ(controller->RefCount.Get(), 1);
}

TEST_F(JogWheelDisplayControllerTest, DroppingContainedReferencesBeforeCloseNeverLowersTheCountTwice)
{
    Controller controller = QZ::LJogWheelDisplayController::Create();
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    // The contained count drops to 0 here, and the Close that follows must not lower RefCount
    // again, which stays at the test's 1.
    EXPECT_EQ(controller->RemoveContainedReferences(), 0);
    EXPECT_EQ(controller->ContainedRefCount.Get(), 0);
    controller->Close();
    EXPECT_EQ(controller->ContainedRefCount.Get(), 0);
    EXPECT_EQ(controller->RefCount.Get(), 1);
    ASSERT_EQ(controller->Open(DisplayProperties(0)), 0);
    EXPECT_EQ(controller->ContainedRefCount.Get(), 1);

    // The last outside reference to an open controller: the counting drops the client's
    // reference, then the destructor closes through the same path (the client's ports close).
    controller = Controller();
    EXPECT_EQ(Midi().OpenInputs(QZTest::DisplayName(0)), 0u);
}

} // namespace
