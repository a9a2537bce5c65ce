// The application frame on the toolkit: the application base's services, the idle timer, the
// toolkit application object's start-up and shutdown, and the run function.

#include "QZFramework/Application/ApplicationBaseJuce.h"

#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/Application/ToolkitKeys.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/System/IniFileManager.h"
#include "QZFramework/Utilities/Graphics/ToolkitText.h"
#include "QZFramework/Utilities/Storage/QZFile.h"

#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Application/OSWindowJuce.h"
#include "QZFramework/ControlBase/Control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

namespace QZ {

namespace {

using juce::MouseCursor;

// Cursor names -> the toolkit's standard cursors; the other names have no row and give the arrow.
const std::pair<CursorId, MouseCursor::StandardCursorType> kCursorRows[] = {
    {CursorId::Arrow, MouseCursor::NormalCursor},
    {CursorId::IBeam, MouseCursor::IBeamCursor},
    {CursorId::Wait, MouseCursor::WaitCursor},
    {CursorId::Cross, MouseCursor::CrosshairCursor},
    {CursorId::UpArrow, MouseCursor::TopEdgeResizeCursor},
    {CursorId::SizeAll, MouseCursor::UpDownLeftRightResizeCursor},
    {CursorId::SizeNWSE, MouseCursor::TopLeftCornerResizeCursor},
    {CursorId::SizeNESW, MouseCursor::TopRightCornerResizeCursor},
    {CursorId::SizeWE, MouseCursor::LeftRightResizeCursor},
    {CursorId::SizeNS, MouseCursor::UpDownResizeCursor},
    {CursorId::NoDrop, MouseCursor::DraggingHandCursor},
    {CursorId::Hand, MouseCursor::PointingHandCursor},
};

// The virtual keys of the mouse buttons and modifier keys, answered from the toolkit's modifiers.
constexpr std::int32_t kVirtualKeyLeftButton = 0x01;
constexpr std::int32_t kVirtualKeyRightButton = 0x02;
constexpr std::int32_t kVirtualKeyMiddleButton = 0x04;
constexpr std::int32_t kApplicationBaseJuceVirtualKeyShift = 0x10;
constexpr std::int32_t kVirtualKeyControl = 0x11;
constexpr std::int32_t kApplicationBaseJuceVirtualKeyAlt = 0x12;

// Owner read, write and search only; applied to settings folders made for the user.
constexpr mode_t kUserFolderMode = 0700;

String FromToolkit(const juce::String& text)
{
    return String(text.toRawUTF8());
}

juce::String ApplicationBaseJuceToToolkit(const String& text)
{
    return ToolkitText(text.GetCString());
}

// The folder of the executable, from /proc/self/exe.
std::string ExecutableFolder()
{
    char buffer[4096] = {};
    // readlink does not terminate its text, so the returned length bounds the string and one byte
    // is held back. A failure (-1) gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    const std::string file(buffer, length > 0 ? static_cast<std::size_t>(length) : 0u);
    return juce::File(juce::String::fromUTF8(file.c_str())).getParentDirectory().getFullPathName().toStdString();
}

std::string HomeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
}

// The two creation steps of a settings folder: each appends "/" and a (here empty) valid name and
// makes the folder. A folder this call made for the user's settings is the user's alone.
std::string SettingsFolder(std::string folder, int firstLine, int secondLine, bool userOnly)
{
    const int lines[] = {firstLine, secondLine};
    for (int line : lines) {
        folder += "/";
        folder += File::MakeValidFileName(String()).GetCString();
        // A failed step is logged with that step's assertion line and the next step still runs.
        // Only a result of exactly kResultOk, with userOnly set, gets the 0700 mode.
        const QZRESULT made = File::CreateDirectory(String(folder.c_str()));
        if (Failed(made))
            LogAssertion(ApplicationBaseTexts::kSourcePath, line);
        else if (made == kResultOk && userOnly)
            ::chmod(folder.c_str(), kUserFolderMode);
    }
    // The returned path always ends in "//".
    return folder + "//";
}

// Path id 2's base folder when the program does not use "/var" (on a PC).
std::mutex gCommonDataLock;
std::string& CommonDataFolder()
{
    // Allocated and never deleted, so it stays usable during static destruction.
    static std::string* folder = new std::string();
    return *folder;
}

std::string CommonDataBase()
{
    std::lock_guard<std::mutex> guard(gCommonDataLock);
    // An empty text means no folder was set, and the built-in kCommonDataFolder is used.
    return CommonDataFolder().empty() ? std::string(ApplicationBaseTexts::kCommonDataFolder) : CommonDataFolder();
}

} // namespace

void SetCommonDataFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(gCommonDataLock);
    // Affects later path id 2 requests only. Setting an empty text goes back to the built-in
    // folder.
    CommonDataFolder() = folder;
}

MessageBoxStyle GetMessageBoxStyle(std::uint32_t flags)
{
    // Either bit of 0x30 gives the question icon. Bit 1 wins over bit 2, and any other low bit
    // gives OK/Cancel. Example: 0x23 is OK/Cancel with the question icon, 0x02 is Yes/No/Cancel,
    // 0x04 is OK/Cancel, and 0x00 is OK only.
    MessageBoxStyle style{MessageBoxStyle::kOk, (flags & 0x30u) != 0};
    if ((flags & 1u) != 0)
        style.buttons = MessageBoxStyle::kOkCancel;
    else if ((flags & 2u) != 0)
        style.buttons = MessageBoxStyle::kYesNoCancel;
    else if ((flags & 0xFu) != 0)
        style.buttons = MessageBoxStyle::kOkCancel;
    return style;
}

String GetFrameworkPath(std::int32_t pathId)
{
    // Without the toolkit application object this only logs an assertion and goes on.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineNoToolkitApplication);
    std::string path;
    // Ids 0 to 4 are known: the executable folder, the resource folder beside it, the common
    // settings folder, the user settings folder and the home folder.
    switch (pathId) {
    case 0:
        path = ExecutableFolder();
        break;
    case 1:
        path = ExecutableFolder() + "/" + ApplicationBaseTexts::kResourceFolderName;
        break;
    case 2:
        path = SettingsFolder(CommonDataBase(), ApplicationBaseTexts::kLineCommonFolderFirst,
                              ApplicationBaseTexts::kLineCommonFolderSecond, false);
        break;
    case 3: {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME counts only when set and not empty; otherwise the home folder is the
        // base.
        const std::string base = config != nullptr && *config != '\0' ? std::string(config) : HomeFolder();
        path = SettingsFolder(base, ApplicationBaseTexts::kLineUserFolderFirst,
                              ApplicationBaseTexts::kLineUserFolderSecond, true);
        break;
    }
    case 4:
        path = HomeFolder();
        break;
    default:
        // Any other id goes to ThrowOutOfRange.
        ThrowOutOfRange(ApplicationBaseTexts::kUnknownPathId);
    }
    // Each resolved path is traced together with its id.
    gDebugTracer.TraceLine(-1, ApplicationBaseTexts::kPathTrace, pathId, path.c_str());
    return String(path.c_str());
}

// --- the application base ---

LApplicationBaseJuce::LApplicationBaseJuce(const RCPtr<LControlFactory>& controlFactory,
                                           const RCPtr<LStringTable>& frameworkStringTable,
                                           const StringT<char, unsigned short>& commandLine)
    : LFrameworkApp(controlFactory, frameworkStringTable, commandLine)
    , mTimeBaseMilliseconds(juce::Time::getMillisecondCounter())
    , mIniFileManagerRCPtr(new LIniFileManager())
{
    mIniFileManagerRCPtr->Initialize(String());
    // Controls create their sub-controls with the application's factory.
    LControl::Factory() = controlFactory.Get();
    // Keyed by the cursor's name text, so LoadCursor finds a standard cursor from the name it is
    // given.
    for (const auto& row : kCursorRows)
        mCursorTable.emplace(GetCursorName(row.first).GetCString(), row.second);
    // The destructor clears this registration only while it still points at this application.
    SetGraphicsEnvironment(this);
}

LApplicationBaseJuce::~LApplicationBaseJuce()
{
    // The global factory and environment are cleared only when they still hold this application's,
    // so a later holder is left alone.
    if (GetGraphicsEnvironment() == this)
        SetGraphicsEnvironment(nullptr);
    if (GetControlFactory() && LControl::Factory() == GetControlFactory().Get())
        LControl::Factory() = nullptr;
    // Settings are saved before the manager is released.
    if (mIniFileManagerRCPtr)
        mIniFileManagerRCPtr->SaveAll();
    mCursorTable.clear();
    mCurrentCursor.reset();
    mIniFileManagerRCPtr = RCPtr<LIniFileManager>();
}

NotificationHandlerResultCode LApplicationBaseJuce::ReceiveNotification(const RCPtr<LNotificationDistributor>& from,
                                                                        const ConstRCPtr<LNotification>& notification)
{
    const String id = GetNotificationIdText(notification);
    // Only the exit request is handled here. Other ids log an assertion and go to the base class.
    if (std::strcmp(id.GetCString(), FrameworkAppTexts::kExitRequestId) != 0) {
        LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineNotExitRequest);
        return LFrameworkApp::ReceiveNotification(from, notification);
    }
    // A refused exit is swallowed with result 0, and nothing closes.
    if (!IsExitAllowed())
        return 0;
    HandleExitRequest(notification);
    // A second request in the same pass finds the main window gone: nothing more to close.
    if (const RCPtr<LRootWindow> main = GetRootWindow(0)) {
        main->RequestClose(0);
        // Notifications are processed at once so the close takes effect before the toolkit is
        // asked to quit.
        main->ProcessNotifications(true);
    }
    if (juce::JUCEApplicationBase* toolkitApp = juce::JUCEApplicationBase::getInstance())
        toolkitApp->systemRequestedQuit();
    return 0;
}

void LApplicationBaseJuce::GetTitleString(String& text)
{
    text = String();
}

void LApplicationBaseJuce::GetApplicationName(String& text)
{
    text = String();
}

void LApplicationBaseJuce::GetCompanyName(String& text)
{
    text = String();
}

void LApplicationBaseJuce::GetDescriptionString(String& text)
{
    text = String();
}

CursorHandle LApplicationBaseJuce::LoadCursor(const String& cursorName)
{
    // An unknown name logs an assertion and gives the arrow.
    MouseCursor::StandardCursorType type = MouseCursor::NormalCursor;
    const auto found = mCursorTable.find(cursorName.GetCString());
    if (found == mCursorTable.end())
        LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineUnknownCursor);
    else
        type = found->second;
    // Each call replaces the held cursor, so a handle from an earlier call is destroyed; a handle
    // stays valid only until the next LoadCursor.
    mCurrentCursor = std::make_unique<MouseCursor>(type);
    return mCurrentCursor.get();
}

std::int32_t LApplicationBaseJuce::GetLanguageId()
{
    return 9;
}

std::int32_t LApplicationBaseJuce::GetDefaultFont(String& name, float& height, std::int32_t& style)
{
    // A default-constructed toolkit font supplies the name, height and style.
    const juce::Font font;
    name = FromToolkit(font.getTypefaceName());
    height = font.getHeight();
    // The toolkit's style flags are the framework's: 1 bold, 2 italic, 4 underlined.
    style = font.getStyleFlags();
    return 0;
}

void LApplicationBaseJuce::GetScreenArea(RectT<int>& area)
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a primary display the area is an empty rectangle at 0,0.
    const juce::Rectangle<int> bounds = display != nullptr ? display->totalArea : juce::Rectangle<int>();
    area = RectT<int>(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

void LApplicationBaseJuce::GetPath(String& path, std::int32_t pathId)
{
    path = GetFrameworkPath(pathId);
}

void LApplicationBaseJuce::GetRenderer(RCPtr<LRenderer>& renderer)
{
    // The renderer of root window 0. Without that window an assertion is logged and the renderer
    // comes back null.
    if (const RCPtr<LRootWindow>& main = GetRootWindow(0)) {
        renderer = main->GetRenderer();
        return;
    }
    LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineNoRendererWindow);
    renderer = RCPtr<LRenderer>();
}

RCPtr<LMeasurementRenderer> LApplicationBaseJuce::GetMeasurementRenderer()
{
    // With no root window the result is null without the assertion GetRenderer would log.
    if (GetRootWindowCount() == 0)
        return RCPtr<LMeasurementRenderer>();
    RCPtr<LRenderer> renderer;
    GetRenderer(renderer);
    return RCPtr<LMeasurementRenderer>(renderer);
}

double LApplicationBaseJuce::GetTimeSeconds()
{
    const std::uint32_t now = GetMillisecondCounter();
    // The difference taken as a signed 32-bit number absorbs a wrap of the counter.
    mTimeSeconds += static_cast<std::int32_t>(now - mTimeBaseMilliseconds) / 1000.0;
    mTimeBaseMilliseconds = now;
    return mTimeSeconds;
}

std::uint32_t LApplicationBaseJuce::GetMillisecondCounter()
{
    // The toolkit's millisecond counter, which wraps at 32 bits.
    return juce::Time::getMillisecondCounter();
}

std::int32_t LApplicationBaseJuce::GetLocalTime(LocalTimeRecord& time)
{
    // The toolkit counts the month from 0 (January) and the day of the week from 0 (Sunday); both
    // are copied as they come.
    const juce::Time now = juce::Time::getCurrentTime();
    time.year = now.getYear();
    time.month = now.getMonth();
    time.dayOfWeek = now.getDayOfWeek();
    time.day = now.getDayOfMonth();
    time.hour = now.getHours();
    time.minute = now.getMinutes();
    time.second = now.getSeconds();
    time.millisecond = now.getMilliseconds();
    return 0;
}

std::int32_t LApplicationBaseJuce::IsKeyDown(std::int32_t virtualKey, bool& down)
{
    // Mouse buttons and modifier keys are read from the real-time modifier state.
    const juce::ModifierKeys modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    switch (virtualKey) {
    case kVirtualKeyLeftButton: down = modifiers.isLeftButtonDown(); break;
    case kVirtualKeyRightButton: down = modifiers.isRightButtonDown(); break;
    case kVirtualKeyMiddleButton: down = modifiers.isMiddleButtonDown(); break;
    case kApplicationBaseJuceVirtualKeyShift: down = modifiers.isShiftDown(); break;
    case kVirtualKeyControl: down = modifiers.isCtrlDown(); break;
    case kApplicationBaseJuceVirtualKeyAlt: down = modifiers.isAltDown(); break;
    default: {
        // Other keys go through the key-code map, and a key with code 0 is never reported down.
        // The result is 0 in every case.
        const int keyCode = ToolkitKeyCodeFromVirtualKey(static_cast<std::uint32_t>(virtualKey));
        down = keyCode != 0 && juce::KeyPress::isKeyCurrentlyDown(keyCode);
        break;
    }
    }
    return 0;
}

std::int32_t LApplicationBaseJuce::MessageBox(const String& text, const String& caption, std::uint32_t flags)
{
    const MessageBoxStyle style = GetMessageBoxStyle(flags);
    const auto icon = style.questionIcon ? juce::MessageBoxIconType::QuestionIcon : juce::MessageBoxIconType::InfoIcon;
    switch (style.buttons) {
    case MessageBoxStyle::kOkCancel:
        // OK gives 0 and Cancel gives -1.
        return juce::AlertWindow::showOkCancelBox(
                   icon, ApplicationBaseJuceToToolkit(caption), ApplicationBaseJuceToToolkit(text))
            ? 0
            : -1;
    case MessageBoxStyle::kYesNoCancel:
        // 1 Yes, 2 No, 0 Cancel: Yes and No both count as 0.
        return juce::AlertWindow::showYesNoCancelBox(
                   icon, ApplicationBaseJuceToToolkit(caption), ApplicationBaseJuceToToolkit(text))
                != 0
            ? 0
            : -1;
    case MessageBoxStyle::kOk:
        break;
    }
    // The OK-only box always gives 0.
    juce::AlertWindow::showMessageBox(
        icon, ApplicationBaseJuceToToolkit(caption), ApplicationBaseJuceToToolkit(text));
    return 0;
}

std::int32_t LApplicationBaseJuce::RemoveRootWindow(LRootWindow* rootWindow)
{
    // Drops the main window pointer when its root window is the one removed, so Shutdown does not
    // delete it a second time.
    if (mMainWindow != nullptr && mMainWindow->GetRootWindow().Get() == rootWindow)
        mMainWindow = nullptr;
    return LFrameworkApp::RemoveRootWindow(rootWindow);
}

IIniFileManager* LApplicationBaseJuce::GetIniFileManager()
{
    return mIniFileManagerRCPtr.Get();
}

void LApplicationBaseJuce::CreateControls(RCPtr<IControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    // Without a factory the control is left unchanged. Controls are made with no parent.
    if (const RCPtr<LControlFactory>& factory = GetControlFactory())
        factory->CreateControl(control, descriptor, nullptr);
}

std::int32_t LApplicationBaseJuce::HideCursor(bool hide)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    if (hide)
        source.hideCursor();
    else
        source.revealCursor();
    return 0;
}

std::int32_t LApplicationBaseJuce::SetCursorPosition(const PointT<int>& screenPoint)
{
    juce::Desktop::setMousePosition(juce::Point<int>(screenPoint.x, screenPoint.y));
    return 0;
}

PointT<int> LApplicationBaseJuce::GetToolkitMousePosition()
{
    const juce::Point<int> point = juce::Desktop::getMousePosition();
    return PointT<int>(point.x, point.y);
}

std::int32_t LApplicationBaseJuce::RunApplicationStartup()
{
    const std::int32_t result = LFrameworkApp::RunApplicationStartup();
    // The exit request is registered only after a successful start-up; it is what routes the
    // request into ReceiveNotification.
    if (result >= 0)
        RegisterForNotificationFromCenter(GetApplicationCenterName(), FrameworkAppTexts::kExitRequestId, 0);
    return result;
}

void LApplicationBaseJuce::RunMessageLoop()
{
    // Runs the toolkit's dispatch loop until a quit stops it.
    juce::MessageManager::getInstance()->runDispatchLoop();
}

std::int32_t LApplicationBaseJuce::Shutdown()
{
    // Deleting the main window takes its root window out of the list (and clears mMainWindow).
    delete mMainWindow;
    mMainWindow = nullptr;
    // Pending deliveries are settled after the main window is gone and before the factory and
    // services are released.
    SettleDeliveries();
    if (LControl::Factory() == GetControlFactory().Get())
        LControl::Factory() = nullptr;
    ReleaseServices();
    return 0;
}

void LApplicationBaseJuce::CreateIcon(juce::Image& image)
{
    // A 32 x 32 icon, drawn fresh on each call; OpenWindowForControl gives one to each window it
    // opens.
    constexpr int kSize = 32;
    image = juce::Image(juce::Image::RGB, kSize, kSize, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(173, 216, 230));
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(static_cast<float>(kSize)));
    g.drawText("QZ", 0, 0, kSize, kSize, juce::Justification::centred, false);
}


// --- windows ---

namespace {

using Layout = LLayoutDescriptor;

bool MinimumIsZero(const Layout& layout)
{
    // True when both axes' minimum has zero absolute and relative parts.
    return layout.mMinSize[0].mAbs == 0.0 && layout.mMinSize[0].mRel == 0.0f && layout.mMinSize[1].mAbs == 0.0
           && layout.mMinSize[1].mRel == 0.0f;
}

bool MinimumEqualsMaximum(const Layout& layout)
{
    for (int axis = 0; axis < 2; ++axis) {
        const Layout::LimitSpec& minimum = layout.mMinSize[axis];
        const Layout::LimitSpec& maximum = layout.mMaxSize[axis];
        // Reference, relative part and absolute part must all match on both axes.
        if (minimum.mReference != maximum.mReference || minimum.mRel != maximum.mRel || minimum.mAbs != maximum.mAbs)
            return false;
    }
    return true;
}

bool AllLimitsNamed(const Layout& layout)
{
    for (int axis = 0; axis < 2; ++axis)
        if (layout.mMinSize[axis].mReference != Layout::kLimitNamed
            || layout.mMaxSize[axis].mReference != Layout::kLimitNamed)
            return false;
    return true;
}

bool HasNoMaximum(const Layout& layout)
{
    // Both maxima refer to the window itself with a zero absolute part.
    return layout.mMaxSize[0].mReference == Layout::kLimitSelf && layout.mMaxSize[1].mReference == Layout::kLimitSelf
           && layout.mMaxSize[0].mAbs == 0.0 && layout.mMaxSize[1].mAbs == 0.0;
}

// Rounds half away from zero; values outside 32 bits saturate with an assertion.
int ToPixel(double value)
{
    // Example: 2.5 becomes 3, -2.5 becomes -3 and -2.4 becomes -2. NaN fails the range test and
    // saturates to INT32_MAX.
    const double rounded = value < 0.0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
        LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineRectangleSaturated);
        return rounded < 0.0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int>(rounded);
}

} // namespace

std::int32_t LApplicationBaseJuce::CreateMainWindow(std::int32_t rendererType)
{
    // The window exists before the descriptor check, so a missing descriptor throws with
    // mMainWindow already set.
    mMainWindow = new OSWindow();
    String name;
    GetMainControlName(name);
    const RCPtr<LControlFactory>& factory = GetControlFactory();
    const RCPtr<LControlDescriptor> descriptor = factory ? factory->FindControlDescriptor(name) : RCPtr<LControlDescriptor>();
    if (!descriptor)
        ThrowRuntimeError(ApplicationBaseTexts::kInvalidControlName);
    static const Layout kNoLayout;
    const Layout& layout = descriptor->mLayoutDescriptor ? *descriptor->mLayoutDescriptor : kNoLayout;
    // Example: a minimum of 800 x 480 equal to the maximum fixes the size, while minimum and
    // maximum both zero do not, unless every limit is named.
    const bool fixed = (!MinimumIsZero(layout) && MinimumEqualsMaximum(layout)) || AllLimitsNamed(layout);
    mMainWindow->setResizable(!fixed, false);
    QZ_ASSERT(layout.mPosition[0].mReference == Layout::kPositionParent, ApplicationBaseTexts::kSourcePath,
              ApplicationBaseTexts::kLinePositionRefX);
    QZ_ASSERT(layout.mPosition[1].mReference == Layout::kPositionParent, ApplicationBaseTexts::kSourcePath,
              ApplicationBaseTexts::kLinePositionRefY);
    QZ_ASSERT(layout.mSize[0].mReference == Layout::kSizeParent || layout.mSize[0].mReference == Layout::kSizeSelf,
              ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineSizeRefX);
    QZ_ASSERT(layout.mSize[1].mReference == Layout::kSizeParent || layout.mSize[1].mReference == Layout::kSizeSelf,
              ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineSizeRefY);
    if (!fixed && HasNoMaximum(layout)) {
        // Maximise is always asked for. Close and minimise are added only when a peer exists and
        // its style flags carry them; without a peer only maximise is set.
        int buttons = juce::DocumentWindow::maximiseButton;
        if (juce::ComponentPeer* peer = mMainWindow->getPeer()) {
            if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasCloseButton) != 0)
                buttons |= juce::DocumentWindow::closeButton;
            if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton) != 0)
                buttons |= juce::DocumentWindow::minimiseButton;
        }
        mMainWindow->setTitleBarButtonsRequired(buttons, false);
    }
    // Only the absolute parts are used, truncated rather than rounded.
    mMainWindow->setBounds(static_cast<int>(layout.mPosition[0].mAbs), static_cast<int>(layout.mPosition[1].mAbs),
                           static_cast<int>(layout.mSize[0].mAbs), static_cast<int>(layout.mSize[1].mAbs));
    mMainWindow->setUsingNativeTitleBar(true);
    mMainWindow->setBackgroundColour(juce::Colour(10, 10, 200));
    return mMainWindow->CreateRenderer(rendererType);
}

std::int32_t LApplicationBaseJuce::OpenWindowForControl(const RCPtr<LControl>& control, bool checkDescriptor,
                                                        bool closeButton, bool minimiseButton, bool maximiseButton,
                                                        OSWindow** opened)
{
    // Held in a unique_ptr, so each failing return or throw below deletes the window.
    std::unique_ptr<OSWindow> window(new OSWindow());
    // Setting the renderer must add exactly one root window; this count checks that.
    const std::int32_t countBefore = GetRootWindowCount();
    if (checkDescriptor && (!control || !control->GetDescriptor()))
        ThrowRuntimeError(ApplicationBaseTexts::kNullDescriptor);
    RectT<double> area = control ? control->GetRect() : RectT<double>();

    // The host: the active root window, else root window 0.
    auto findHost = [this](int lineNoActive, int lineNone) {
        RCPtr<LRootWindow> host = GetActiveRootWindow();
        if (!host) {
            LogAssertion(ApplicationBaseTexts::kSourcePath, lineNoActive);
            host = GetRootWindow(0);
            if (!host)
                LogAssertion(ApplicationBaseTexts::kSourcePath, lineNone);
        }
        return host;
    };
    RCPtr<LRootWindow> host = findHost(ApplicationBaseTexts::kLineNoActiveHost, ApplicationBaseTexts::kLineNoHost);
    if (!host)
        return kResultFailed;
    // A control made without a parent (a dialog from the skin) has no window yet to lay it out
    // in, and so no rectangle: it is placed by its layout in the host's client area, or its
    // window would open empty and its modal loop would take every tap.
    if (control && control->GetRootWindow() == nullptr && control->GetLayout()
        && !(area.width > 0.0 && area.height > 0.0)) {
        const PointT<double> client = host->GetClientSize();
        // Laid out against a rectangle of the host's client size at 0,0.
        LControl::CalcRectangle(control->GetLayout().Get(), nullptr, RectT<double>(0.0, 0.0, client.x, client.y),
                                client, PointT<double>(), area);
    }
    // Rounded to pixels, then moved into screen coordinates when the host has an OS window.
    RectT<int> rect(ToPixel(area.x), ToPixel(area.y), ToPixel(area.width), ToPixel(area.height));
    if (IWindowOSServices* hostWindow = host->GetOSWindow()) {
        const PointT<int> origin = hostWindow->ClientToScreen(PointT<int>(rect.x, rect.y));
        rect.x = origin.x;
        rect.y = origin.y;
    }
    int buttons = 0;
    if (minimiseButton)
        buttons |= juce::DocumentWindow::minimiseButton;
    if (maximiseButton)
        buttons |= juce::DocumentWindow::maximiseButton;
    if (closeButton)
        buttons |= juce::DocumentWindow::closeButton;
    window->setTitleBarButtonsRequired(buttons, false);
    window->setBounds(rect.x, rect.y, rect.width, rect.height);
    juce::Image icon;
    CreateIcon(icon);
    window->setIcon(icon);

    // The host is looked up again, with its own assertion lines, to give the window its renderer.
    host = findHost(ApplicationBaseTexts::kLineNoActiveRendererHost, ApplicationBaseTexts::kLineNoRendererHost);
    if (!host)
        return kResultFailed;
    window->SetRenderer(host->GetRenderer());
    if (GetRootWindowCount() != countBefore + 1)
        return kResultFailed;
    window->GetRootWindow()->SetRootControl(control);
    window->setVisible(true);
    window->repaint();
    // The new window's root window is the last in the list, and its index is the result.
    const std::int32_t index = GetRootWindowCount() - 1;
    // The window lives until it is destroyed through its services or its root window closes.
    OSWindow* kept = window.release();
    if (opened != nullptr)
        *opened = kept;
    return index;
}

std::int32_t LApplicationBaseJuce::RunControlModal(const RCPtr<LControl>& control, bool closeButton)
{
    OSWindow* window = nullptr;
    // Opens without the descriptor check. A failure logs an assertion and returns kResultFailed.
    if (OpenWindowForControl(control, false, closeButton, false, false, &window) < 0 || window == nullptr) {
        LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineModalFailed);
        return kResultFailed;
    }
    // The modal loop's result is returned as is.
    return window->GetServices()->RunModalLoop();
}

std::int32_t LApplicationBaseJuce::OpenControlWindow(const RCPtr<LControl>& control, bool closeButton,
                                                     bool minimiseButton, bool maximiseButton)
{
    // Opens with the descriptor check and returns the new root window's index.
    return OpenWindowForControl(control, true, closeButton, minimiseButton, maximiseButton, nullptr);
}

// --- the idle timer ---

LIdleTimer::LIdleTimer(std::function<LFrameworkApp*()> application)
    : mApplication(std::move(application))
{
}

LIdleTimer::~LIdleTimer()
{
    // Stopped here so no callback reaches a destroyed timer.
    stopTimer();
}

void LIdleTimer::timerCallback()
{
    std::int32_t next = kIdlePeriod;
    LFrameworkApp* app = mApplication ? mApplication() : nullptr;
    // When the application is missing or exit was requested, nothing is processed and the period
    // goes back to kIdlePeriod.
    if (app != nullptr && !app->IsExitRequested()) {
        // "NID_IDLE" goes out only on the 10 ms ticks, not on those draining a backlog.
        if (app->ProcessNotifications(mPeriod == kIdlePeriod))
            next = kBacklogPeriod;
    }
    // The timer is restarted only when the period changes, so steady ticks keep their schedule.
    if (next != mPeriod) {
        mPeriod = next;
        startTimer(mPeriod);
    }
}

// --- the toolkit application object ---

LJuceFrameworkAppBase::LJuceFrameworkAppBase() = default;

LJuceFrameworkAppBase::~LJuceFrameworkAppBase()
{
    // The timer goes first, then the framework string table and the control factory.
    mIdleTimer.reset();
    mFrameworkStringTableRCPtr = RCPtr<LStringTable>();
    mControlFactoryRCPtr = RCPtr<LControlFactory>();
}

RCPtr<LJuceFrameworkAppBase>& LJuceFrameworkAppBase::sInstance()
{
    // Allocated and never deleted. Shutdown and the run function clear its reference explicitly.
    static auto* instance = new RCPtr<LJuceFrameworkAppBase>();
    return *instance;
}

void LJuceFrameworkAppBase::initialise(const juce::String& commandLineText)
{
    // The framework objects are built in order: the factory and its resources (path id 1), the
    // string table, the application, start-up, the main window and the main control. Each failure
    // throws through ThrowIfFailed.
    sInstance() = RCPtr<LJuceFrameworkAppBase>(this);
    const StringT<char, unsigned short> commandLine(commandLineText.toRawUTF8());
    mControlFactoryRCPtr = RCPtr<LControlFactory>(new LControlFactory(String()));
    const String resources = GetFrameworkPath(1);
    ThrowIfFailed(mControlFactoryRCPtr->LoadResources(resources, 9), ApplicationBaseTexts::kSourcePath,
                  ApplicationBaseTexts::kLineResourcesNotLoaded);
    mFrameworkStringTableRCPtr = mControlFactoryRCPtr->GetFrameworkStringTable();
    const RCPtr<LApplicationBaseJuce> app
        = CreateApplication(mControlFactoryRCPtr, mFrameworkStringTableRCPtr, commandLine);
    // Arguments are handled once before start-up and once after it.
    app->ProcessCommandLine(commandLine);
    ThrowIfFailed(app->RunApplicationStartup(), ApplicationBaseTexts::kSourcePath,
                  ApplicationBaseTexts::kLineStartupFailed);
    app->ProcessCommandLineAfterStartup(commandLine);
    ThrowIfFailed(app->CreateMainWindow(app->GetRendererType()), ApplicationBaseTexts::kSourcePath,
                  ApplicationBaseTexts::kLineMainWindowNotCreated);
    String mainControl;
    app->GetMainControlName(mainControl);
    const RCPtr<LRootWindow> main = app->GetRootWindow(0);
    ThrowIfFailed(main ? main->SetRootControlByName(mainControl) : kResultFailed, ApplicationBaseTexts::kSourcePath,
                  ApplicationBaseTexts::kLineMainControlNotCreated);
    app->OnMainWindowReady();
    if (IWindowOSServices* services = main->GetOSWindow())
        services->ShowWindow(5);
    // The idle timer starts last, so no idle tick comes before the main control is ready.
    mIdleTimer->startTimer(LIdleTimer::kIdlePeriod);
}

void LJuceFrameworkAppBase::shutdown()
{
    RCPtr<LApplicationBaseJuce> app = GetApplication();
    if (app) {
        // The application is shut down and cleared first; the factory and string table go after
        // it.
        app->Shutdown();
        ClearApplication();
        // Only this reference may be left besides the object's contained references.
        if (app->RefCount.Get() - app->ContainedRefCount.Get() != 1)
            LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineApplicationStillHeld);
        app = RCPtr<LApplicationBaseJuce>();
    }
    mControlFactoryRCPtr = RCPtr<LControlFactory>();
    mFrameworkStringTableRCPtr = RCPtr<LStringTable>();
    sInstance() = RCPtr<LJuceFrameworkAppBase>();
}

// --- the run function ---

namespace {

// The start-up alert: the framework string table's texts where it has them.
void ShowStartupAlert(const RCPtr<LJuceFrameworkAppBase>& toolkitApp)
{
    String text(ApplicationBaseTexts::kStartupErrorText);
    String caption(FrameworkAppTexts::kErrorCaption);
    if (toolkitApp) {
        if (const RCPtr<LStringTable>& strings = toolkitApp->GetFrameworkStringTable()) {
            String value;
            // Each key replaces its default text only when the table has it.
            if (strings->Lookup(String(ApplicationBaseTexts::kStartupErrorKey), value))
                text = value;
            if (strings->Lookup(String(ApplicationBaseTexts::kStartupErrorCaptionKey), value))
                caption = value;
        }
    }
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::QuestionIcon,
        ApplicationBaseJuceToToolkit(caption), ApplicationBaseJuceToToolkit(text));
}

} // namespace

std::int32_t RunFrameworkApplication(juce::JUCEApplicationBase* (*create)())
{
    // Set before the toolkit initialiser, so the toolkit finds the creation function.
    juce::JUCEApplicationBase::createInstance = create;
    // Initialises the toolkit's GUI for this scope and shuts it down on return.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    RCPtr<LJuceFrameworkAppBase> toolkitApp(dynamic_cast<LJuceFrameworkAppBase*>(create()));
    LJuceFrameworkAppBase::sInstance() = toolkitApp;
    bool started = false;
    std::int32_t exitCode = 0;
    // Any exception from start-up gives the alert and kStartupFailedExitCode, and the application
    // never runs.
    try {
        // The toolkit keeps its start-up hook private to the GUI class: call it through the base.
        started = static_cast<juce::JUCEApplicationBase&>(*toolkitApp).initialiseApp();
    } catch (const std::exception& e) {
        // What stopped the start-up goes to the trace; the operator sees the start-up alert.
        gDebugTracer.TraceLine(-1, "%s", e.what());
        ShowStartupAlert(toolkitApp);
        exitCode = kStartupFailedExitCode;
    } catch (...) {
        ShowStartupAlert(toolkitApp);
        exitCode = kStartupFailedExitCode;
    }
    // After a successful start-up the application runs, then shutdown and the toolkit's quit
    // follow in that order.
    if (started) {
        LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
        if (app == nullptr)
            LogAssertion(ApplicationBaseTexts::kSourcePath, ApplicationBaseTexts::kLineNoApplication);
        else
            app->Run();
        toolkitApp->shutdown();
        juce::JUCEApplicationBase::quit();
    }
    // The global reference is cleared before the local one, so the toolkit object is not kept
    // alive past return.
    LJuceFrameworkAppBase::sInstance() = RCPtr<LJuceFrameworkAppBase>();
    toolkitApp = RCPtr<LJuceFrameworkAppBase>();
    return exitCode;
}

} // namespace QZ
