#pragma once
// LApplication for the tests: its two settings folders in a fixture folder (the common data folder
// would be the machine's own), message boxes recorded instead of shown, a default font that can
// be taken away (to make the frame's start-up fail), start-up's pauses
// recorded instead of slept, and the object installed as the frame's application singleton while
// it lives.

#include "Panel/Main/Application.h"

#include "FixtureDir.h"

#include "QZFramework/ControlBase/ControlFactory.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QZTest {

class FixtureApplication : public LApplication
{
public:
    FixtureApplication(const std::string& folder, const QZ::RCPtr<QZ::LControlFactory>& factory)
        : LApplication(factory, QZ::RCPtr<QZ::LStringTable>(), QZ::StringT<char, unsigned short>())
        , mFolder(folder)
    {
    }

    // Folders 2 and 3 inside the fixture; the others as the program answers them.
    void GetPath(QZ::String& path, std::int32_t pathId) override
    {
        if (pathId == ApplicationTexts::kCommonDataPathId)
            path = QZ::String((mFolder + "/common").c_str());
        else if (pathId == ApplicationTexts::kUserDataPathId)
            path = QZ::String((mFolder + "/user").c_str());
        else
            LApplication::GetPath(path, pathId);
    }

    std::int32_t MessageBox(const QZ::String& text, const QZ::String& caption, std::uint32_t) override
    {
        mMessageBoxes.push_back(std::string(caption.GetCString()) + ": " + text.GetCString());
        return 0;
    }

    // With mNoDefaultFont the frame finds no default font, and its start-up fails.
    std::int32_t GetDefaultFont(QZ::String& name, float& height, std::int32_t& style) override
    {
        if (mNoDefaultFont)
            return QZ::kResultFailed;
        return LApplication::GetDefaultFont(name, height, style);
    }

    std::vector<std::string> mMessageBoxes;
    bool mNoDefaultFont = false;

private:
    std::string mFolder;
};

// Makes the application (with a fresh control factory unless given one) and installs it as the
// singleton; uninstalls and releases it on destruction. Start-up's pauses are recorded.
class ApplicationHolder
{
public:
    explicit ApplicationHolder(const QZ::RCPtr<QZ::LControlFactory>& factory = QZ::RCPtr<QZ::LControlFactory>(
                                   new QZ::LControlFactory(QZ::String())))
    {
        mDir.MakeDir("common");
        mDir.MakeDir("user");
        mApplication = QZ::RCPtr<FixtureApplication>(new FixtureApplication(mDir.Path(), factory));
        LApplication::sApplication() = QZ::RCPtr<QZ::LApplicationBase<LApplication>>(mApplication.Get());
        LApplication::SetSleepFunction([this](std::uint32_t microseconds) {
            std::lock_guard<std::mutex> guard(mLock);
            mSleeps.push_back(microseconds);
        });
    }
    ~ApplicationHolder()
    {
        LApplication::SetSleepFunction(nullptr);
        LApplication::sApplication() = QZ::RCPtr<QZ::LApplicationBase<LApplication>>();
        mApplication = QZ::RCPtr<FixtureApplication>();
    }
    ApplicationHolder(const ApplicationHolder&) = delete;
    ApplicationHolder& operator=(const ApplicationHolder&) = delete;

    FixtureApplication& operator*() { return *mApplication; }
    FixtureApplication* operator->() { return mApplication.Get(); }
    // Releases the application now (as the frame does at the end of the run).
    void Release()
    {
        LApplication::sApplication() = QZ::RCPtr<QZ::LApplicationBase<LApplication>>();
        mApplication = QZ::RCPtr<FixtureApplication>();
    }
    std::vector<std::uint32_t> Sleeps()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mSleeps;
    }
    FixtureDir& Dir() { return mDir; }

private:
    FixtureDir mDir;
    QZ::RCPtr<FixtureApplication> mApplication;
    std::mutex mLock;
    std::vector<std::uint32_t> mSleeps;
};

} // namespace QZTest
