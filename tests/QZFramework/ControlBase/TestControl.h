#pragma once
// A small control for the factory's tests: it records what the factory does to it (descriptor
// applications, root window) and creates its sub-controls through the factory, as the control
// base's creators do.

#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <string>

namespace QZTest {

class TestControl : public QZ::IControl
{
public:
    TestControl(QZ::IControl* parent, const QZ::String& name, const char* kind)
        : mParent(parent)
        , mName(name)
        , mKind(kind)
    {
    }

    QZ::String GetName() const override { return mName; }
    QZ::RCPtr<QZ::LControlDescriptor> GetDescriptor() const override { return mDescriptor; }
    QZ::QZRESULT ApplyDescriptor(const QZ::RCPtr<QZ::LControlDescriptor>& descriptor) override
    {
        mDescriptor = descriptor;
        ++mApplications;
        return 0;
    }
    QZ::QZRESULT AttachToRootWindow(QZ::LRootWindow* rootWindow) override
    {
        mRootWindow = rootWindow;
        return 0;
    }

    QZ::IControl* mParent;
    QZ::String mName;
    std::string mKind;
    QZ::RCPtr<QZ::LControlDescriptor> mDescriptor;
    int mApplications = 0;
    QZ::LRootWindow* mRootWindow = nullptr;
    QZ::RCPtrArray<QZ::IControl, 1u, 0u> mChildren;
};

// The factory the creators below create sub-controls with (one test at a time sets it).
inline QZ::LControlFactory*& CreatingFactory()
{
    static QZ::LControlFactory* factory = nullptr;
    return factory;
}

// A creator of the control base's form: construct, apply the descriptor, create the sub-controls.
template <const char* Kind>
void CreateTestControl(QZ::RCPtr<QZ::IControl>& control, QZ::IControl* parent,
                       const QZ::RCPtr<QZ::LControlDescriptor>& descriptor)
{
    QZ::RCPtr<TestControl> created(new TestControl(parent, descriptor->mName, Kind));
    created->ApplyDescriptor(descriptor);
    for (std::uint32_t i = 0; i < descriptor->mSubControls.GetCount(); ++i)
    {
        QZ::RCPtr<QZ::IControl> child;
        CreatingFactory()->CreateControl(child, descriptor->mSubControls[i], created.Get());
        if (child)
            created->mChildren.Append(child);
    }
    control = created;
}

// The kinds the tests register.
inline constexpr char kButtonKind[] = "button";
inline constexpr char kLabelKind[] = "label";
inline constexpr char kPanelKind[] = "panel";

inline TestControl* AsTest(const QZ::RCPtr<QZ::IControl>& control)
{
    return dynamic_cast<TestControl*>(control.Get());
}

} // namespace QZTest
