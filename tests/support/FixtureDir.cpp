/*
 * Gives each fixture its own uniquely named folder under the system temp directory and removes it
 * recursively when the fixture is destroyed. Every helper joins a relative path onto that folder,
 * creates missing parents before writing, and throws std::runtime_error when a file cannot be
 * written or read.
 */
#include "FixtureDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace QZTest {

FixtureDir::FixtureDir()
{
    std::string templ = (fs::temp_directory_path() / "qz-fixture-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer.
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("FixtureDir: mkdtemp failed");
    mPath = templ;
}

FixtureDir::~FixtureDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

std::string FixtureDir::operator/(const std::string& relativePath) const
{
    return (fs::path(mPath) / relativePath).string();
}

std::string FixtureDir::WriteFile(const std::string& relativePath, const std::string& content) const
{
    fs::path p = fs::path(mPath) / relativePath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    // Checked after writing, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("FixtureDir: cannot write " + p.string());
    return p.string();
}

std::string FixtureDir::MakeDir(const std::string& relativePath) const
{
    fs::path p = fs::path(mPath) / relativePath;
    fs::create_directories(p);
    return p.string();
}

std::string FixtureDir::MakeLink(const std::string& relativePath, const std::string& target) const
{
    fs::path p = fs::path(mPath) / relativePath;
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p.string();
}

std::string FixtureDir::ReadFile(const std::string& relativePath) const
{
    fs::path p = fs::path(mPath) / relativePath;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("FixtureDir: cannot read " + p.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FixtureDir::Exists(const std::string& relativePath) const
{
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(fs::path(mPath) / relativePath));
}

} // namespace QZTest
