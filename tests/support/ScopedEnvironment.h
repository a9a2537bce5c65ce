#pragma once
// Sets (or unsets) an environment variable for one test and puts the old value back.

#include <cstdlib>
#include <string>

namespace QZTest {

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : ScopedEnvironment(name)
    {
        ::setenv(name, value.c_str(), 1);
    }
    // Unsets the variable.
    explicit ScopedEnvironment(const char* name)
        : mName(name)
    {
        if (const char* old = std::getenv(name)) {
            mHadValue = true;
            mOld = old;
        }
        ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (mHadValue)
            ::setenv(mName, mOld.c_str(), 1);
        else
            ::unsetenv(mName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* mName;
    bool mHadValue = false;
    std::string mOld;
};

} // namespace QZTest
