#pragma once
// Control names by position in the control tree: test views and the tables that bind
// hardware messages to on-screen controls name a control by the child names that lead to it from
// a starting control, as a list (outermost first) or as a path joined by "/" ("groupPanel/pad3").
// Each step takes a direct child by name (QZ::LControl::FindChildByName: the last child of that
// name wins). Free functions, no state; message thread (they walk the control tree).

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

namespace UIUtilsTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/UIUtils";
constexpr int kLineEmptyFirstName = 17; // MakeControlNameList: the first name is empty
constexpr int kLineNullFirstName = 50;  // MakeControlPath: the first name is null
constexpr char kSeparator = '/';
} // namespace UIUtilsTexts

// The non-empty names in argument order. An empty first name is asserted (line 17) and left
// out; empty later names are left out silently.
StringArray MakeControlNameList(const String& name1, const String& name2 = String(), const String& name3 = String(),
                                const String& name4 = String(), const String& name5 = String());
// The same from C strings; a null pointer counts as empty.
StringArray MakeControlNameList(const char* name1, const char* name2 = nullptr, const char* name3 = nullptr,
                                const char* name4 = nullptr, const char* name5 = nullptr);

// Empty for an empty list (whatever the start) or a null start; otherwise walks the names from
// the start control, one direct child per name; a name not found gives empty.
RCPtr<LControl> FindControlByNameList(LControl* start, const StringArray& names);

// Empty for an empty path or a null start; otherwise walks the "/"-separated names from the start
// control. The walk ends at the first empty name: a trailing "/" is ignored ("panel/" gives the
// panel), a leading one gives the start control, and "a//b" ends at "a".
RCPtr<LControl> FindControlByPath(LControl* start, const String& path);

// name1 followed by "/" and each further non-null name, in order ("a", null, "c" gives "a/c"). A
// null first name is asserted (line 50) and gives nothing, so the path then begins with "/".
String MakeControlPath(const char* name1, const char* name2 = nullptr, const char* name3 = nullptr,
                       const char* name4 = nullptr, const char* name5 = nullptr);

} // namespace QZ
