// The parts of the test-sequence views that do not depend on the group.
#include "Panel/UI/TestAppCommon/TestSequenceView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/StringTable.h"

#include <vector>

namespace QZ {
namespace TestSequenceViewSupport {

// The top-level control is cast, so a view not yet under a main control, or under a different kind
// of top-level control, gives null.
LMainControl* MainControlOf(LControl* view)
{
    return view != nullptr ? dynamic_cast<LMainControl*>(view->GetTopLevelControl()) : nullptr;
}

// The value goes through the main control's change path, so the model reports it back through
// SetParamValue. Without a main control the write is dropped silently.
void Write(LMainControl* mainControl, std::int32_t id, const Variant& value, std::int32_t kind)
{
    if (mainControl != nullptr)
        mainControl->OnValueChangedInternal(ParamDescriptor(id), value, kind);
}

bool Read(std::int32_t id, Variant& value, std::int32_t& result)
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    // Without a root-module engine, result is left as the caller set it and the call gives false.
    if (!engine)
        return false;
    result = engine->GetParamValue(ParamDescriptor(id), value);
    return true;
}

std::int8_t ReadInt8(std::int32_t id, bool& ok)
{
    Variant value;
    std::int32_t result = 0;
    ok = Read(id, value, result);
    // A failed read leaves the variant empty, so it gives 0 just as an empty value does. Only ok
    // tells the two apart.
    return value.GetType() == Variant::T_NONE ? std::int8_t(0) : value.GetInt8();
}

RCPtr<LNotificationDistributor> ApplicationCenter()
{
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    return RCPtr<LNotificationDistributor>(center.Get());
}

String InstructionText(LControl& listBox)
{
    const String key("SHOW_TEST_LOG_INSTRUCTIONS_LABEL");
    String text;
    const RCPtr<LStringTable> params = listBox.GetCreateParams();
    // The list box's own creation parameter wins. Contains is checked first so that a missing key
    // never reaches GetCreateParam.
    if (params && params->Contains(key))
        text = listBox.GetCreateParam(key);
    if (text.IsEmpty() && LFrameworkApp::sFrameworkApp != nullptr)
    {
        const RCPtr<LStringTable>& table = LFrameworkApp::sFrameworkApp->GetApplicationStringTable();
        if (table && table->Contains(key))
            text = LFrameworkApp::sFrameworkApp->GetString(key);
    }
    if (text.IsEmpty())
        text = String(TestSequenceViewTexts::kDefaultInstructions);
    return text;
}

String StatusText(LControl& view, std::int32_t code)
{
    // Codes 0..4 index kStatusParams. For example, code 2 reads the view's "TEST_PASSED_LABEL"
    // parameter, while code 5 gives the invalid text without touching the array.
    if (code < 0 || code > 4)
        return String(TestSequenceViewTexts::kInvalidStatus);
    return view.GetCreateParam(String(TestSequenceViewTexts::kStatusParams[code]));
}

Variant LogValue(const StringArrayT<char, unsigned short>& lines)
{
    // Sized up front so line i lands in item i. An empty line array gives an empty list value.
    std::vector<Variant> items(lines.GetCount());
    for (std::uint32_t i = 0; i < lines.GetCount(); ++i)
        items[i].SetString(lines.GetAt(i).GetCString());
    Variant list;
    list.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return list;
}

void ShowLog(LListBox& list, const Variant& log)
{
    // Keeps the list alive while its items are rebuilt.
    RCPtr<LControl> keep(&list);
    list.RemoveAllItems();
    // A value that is not an array, such as an empty one, just clears the list.
    const unsigned count = log.GetType() == Variant::T_ARRAY ? log.GetListEntryCount() : 0u;
    for (unsigned i = 0; i < count; ++i)
    {
        Variant item;
        log.GetArrayItem(i, item);
        const char* text = item.GetType() == Variant::T_STRING ? item.GetString() : nullptr;
        list.AddItem(String(text != nullptr ? text : ""));
    }
    // Guarded because an empty list has no last item. With 3 lines, item 2 is scrolled into view.
    if (list.GetItemCount() > 0)
        list.ScrollItemIntoView(static_cast<std::uint32_t>(list.GetItemCount() - 1));
}

} // namespace TestSequenceViewSupport
} // namespace QZ
