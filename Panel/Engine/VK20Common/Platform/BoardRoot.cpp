#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"

#include "QZFramework/ObjectBase/DebugTracer.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kBoardRootCompatiblePath = "/sys/firmware/devicetree/base/compatible";
// Every model of the board family carries this vendor prefix in its first compatible entry.
constexpr const char* kBoardVendorPrefix = "velmora,";

std::mutex& RootLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::string& RootText()
{
    static std::string* root = new std::string("/");
    return *root;
}

} // namespace

std::string GetBoardRoot()
{
    std::lock_guard<std::mutex> guard(RootLock());
    return RootText();
}

void SetBoardRoot(const std::string& root)
{
    std::string value = root;
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    if (value.empty())
        value = "/";
    std::lock_guard<std::mutex> guard(RootLock());
    RootText() = value;
}

std::string BoardPath(const std::string& kernelPath)
{
    if (kernelPath.empty() || kernelPath[0] != '/')
        return kernelPath;
    std::string root = GetBoardRoot();
    if (root == "/")
        return kernelPath;
    return root + kernelPath;
}

std::string FromBoardPath(const std::string& hostPath)
{
    std::string root = GetBoardRoot();
    if (root == "/")
        return hostPath;
    if (hostPath.compare(0, root.size(), root) == 0 && (hostPath.size() == root.size() || hostPath[root.size()] == '/'))
        return hostPath.size() == root.size() ? "/" : hostPath.substr(root.size());
    return hostPath;
}

bool IsSimulatedBoard()
{
    // Decided on the canonical path: "/.", "/tmp/.." or a link to "/" name the host's own root,
    // and paths below them are the host's files. A root that cannot be resolved counts as the
    // host's too (refused rather than guessed).
    const std::string root = GetBoardRoot();
    if (root == "/")
        return false;
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(root, error);
    if (error)
        return false;
    canonical = canonical.lexically_normal();
    return canonical != "/" && canonical.root_path() != canonical;
}

bool IsRealBoard()
{
    if (IsSimulatedBoard())
        return false;
    std::ifstream in(kBoardRootCompatiblePath, std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first.compare(0, std::char_traits<char>::length(kBoardVendorPrefix), kBoardVendorPrefix) == 0;
}

bool MayChangeBoard(const char* what)
{
    if (IsSimulatedBoard() || IsRealBoard())
        return true;
    gDebugTracer.TraceLine(1, "Refused off the board: %s (not the unit's board and no simulated board)",
        what != nullptr ? what : "");
    return false;
}

} // namespace VK20
} // namespace QZ
