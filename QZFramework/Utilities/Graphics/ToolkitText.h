#pragma once
// QZ::ToolkitText: our byte strings as the toolkit's strings. Texts come from skins, settings
// files and devices and are meant to be UTF-8, but nothing guarantees it; the toolkit's own
// conversion trusts its input and can step over the terminator of a cut-off sequence. Each byte
// that does not begin a well-formed sequence becomes U+FFFD, so a bad text shows where it is bad
// and is never read past its end.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace QZ {

juce::String ToolkitText(const char* bytes);
juce::String ToolkitText(const char* bytes, std::size_t length);

} // namespace QZ
