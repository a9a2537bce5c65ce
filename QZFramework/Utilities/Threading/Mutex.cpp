/*
 * Builds a recursive mutex from a temporary attribute object, which may be destroyed once
 * pthread_mutex_init has used it.
 */
#include "QZFramework/Utilities/Threading/Mutex.h"

namespace QZ {

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mMutex);
}

} // namespace QZ
