#pragma once
// The process-wide access to what the application object will own: the "application" notification
// center, and (added by the engines that need them) the MIDI manager and the test registries.
//
// Engine code asks here instead of reaching for the application object, which does not exist in
// the engine's tests: start-up code fills the access, tests fill it with what they need and drain
// the center themselves. The application frame takes the access over later without changing its
// callers. Every getter may be called from any thread.

#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

namespace QZ {
class LMidiManager; // MidiManager.h
}

namespace QZ {

class LTestFactory;
class LTestEngineFactory;

class ApplicationAccess
{
public:
    // The application's MIDI manager: a new reference, null until start-up (or a test) stored it.
    // Start-up stores the manager right after creating it, before it resolves its ports; tests
    // store theirs and store null when done.
    static RCPtr<LMidiManager> GetMidiManager();
    static void SetMidiManager(const RCPtr<LMidiManager>& manager);

    // The "application" center from the center manager (made on first use); empty only while the
    // manager is being released at shutdown.
    static RCPtr<LNotificationCenter> GetApplicationNotificationCenter();

    // The registries from test id to test and to test engine (TestFactory.h, TestEngineFactory.h):
    // empty until start-up code, or a test, sets them; setting an empty pointer lets go of one.
    static RCPtr<LTestFactory> GetTestFactory();
    static RCPtr<LTestEngineFactory> GetTestEngineFactory();
    static void SetTestFactory(const RCPtr<LTestFactory>& factory);
    static void SetTestEngineFactory(const RCPtr<LTestEngineFactory>& factory);
};

} // namespace QZ
