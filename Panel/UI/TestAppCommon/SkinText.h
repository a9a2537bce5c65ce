#pragma once
// The one way a view fills a text that comes from the skin (a label's "LABEL" creation parameter,
// a row's format text) with texts of its own. Skin texts were written as printf formats with "%s"
// places; using them as formats is undefined behaviour as soon as a skin holds "%n", "%d" or one
// "%s" more than the view passes. FillSkinText reads them as plain text with places instead:
//
//   - each "%s" is replaced, in order, by the next of the texts, taken literally (a text holding
//     "%s" or "%d" itself is not read again);
//   - "%%" gives one "%";
//   - every other "%" stays as it is, with what follows it ("100%", "%d", "%n", "%5s");
//   - a "%s" for which no text is left gives nothing.
//
//   FillSkinText("Status: %s", {"Passed"})      -> "Status: Passed"
//   FillSkinText("%s of %s done (100%%)", {"3"}) -> "3 of  done (100%)"
//   FillSkinText("%d%% %n", {})                 -> "%d% %n"
//
// Any thread; it keeps no state.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <initializer_list>
#include <vector>

namespace QZ {

String FillSkinText(const String& skinText, const std::vector<String>& texts);
String FillSkinText(const String& skinText, std::initializer_list<String> texts);

} // namespace QZ
