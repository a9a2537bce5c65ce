#pragma once
// A private folder for one test (created with mkdtemp, removed with everything in it when the
// fixture goes), with helpers to lay out fixture trees: files, folders and symbolic links.

#include <string>

namespace QZTest {

class FixtureDir
{
public:
    FixtureDir();
    ~FixtureDir();
    FixtureDir(const FixtureDir&) = delete;
    FixtureDir& operator=(const FixtureDir&) = delete;

    // Absolute path of the folder, without a trailing slash.
    const std::string& Path() const { return mPath; }
    // Absolute path of relativePath inside the folder.
    std::string operator/(const std::string& relativePath) const;

    // Writes a file (creating its parent folders); returns its absolute path.
    std::string WriteFile(const std::string& relativePath, const std::string& content) const;
    // Creates a folder and its parents; returns its absolute path.
    std::string MakeDir(const std::string& relativePath) const;
    // Creates a symbolic link at relativePath pointing to target (taken as it is).
    std::string MakeLink(const std::string& relativePath, const std::string& target) const;
    // Reads a file whole; throws when it cannot be read.
    std::string ReadFile(const std::string& relativePath) const;
    bool Exists(const std::string& relativePath) const;

private:
    std::string mPath;
};

} // namespace QZTest
