// The toolkit's font and typeface caches are process-wide objects that the toolkit application
// deletes when it shuts down. The test executable has no toolkit application, so it deletes them
// itself after the last test (otherwise the toolkit reports them as left over at exit). The same as
// the renderer suite's (tests/QZFramework/Renderer/JUCE/ToolkitShutdown.cpp): the views draw text.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace {

class ToolkitShutdown : public ::testing::Environment
{
public:
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

const ::testing::Environment* const gToolkitShutdown = ::testing::AddGlobalTestEnvironment(new ToolkitShutdown);

} // namespace
