// The entry container of the test-sequence views, compiled once.
#include "Panel/UI/TestAppCommon/TestEntry.h"

namespace QZ {

template class Array<TestEntry>;
template class TestEntryArrayT<TestEntry>;

} // namespace QZ
