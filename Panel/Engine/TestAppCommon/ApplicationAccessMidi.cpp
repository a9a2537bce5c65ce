// The application access: the MIDI part, the MIDI manager that start-up or a test stores.
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

namespace QZ {

namespace {

struct StoredMidiManager
{
    Mutex mutex;
    RCPtr<LMidiManager> manager;
};

// Never destroyed: clients released during exit may still ask.
StoredMidiManager& ApplicationAccessMidiStored()
{
    static StoredMidiManager* const stored = new StoredMidiManager();
    return *stored;
}

} // namespace

RCPtr<LMidiManager> ApplicationAccess::GetMidiManager()
{
    StoredMidiManager& stored = ApplicationAccessMidiStored();
    ScopedMutexLock lock(&stored.mutex);
    return stored.manager;
}

void ApplicationAccess::SetMidiManager(const RCPtr<LMidiManager>& manager)
{
    StoredMidiManager& stored = ApplicationAccessMidiStored();
    RCPtr<LMidiManager> previous; // released after the lock
    ScopedMutexLock lock(&stored.mutex);
    previous = stored.manager;
    stored.manager = manager;
}

} // namespace QZ
