#pragma once
// The seed files of a fuzz target, for the unit tests that replay them: every regular file in a
// list of folders separated by ':' (as a compile definition names them), by folder and name, and
// their replay through the target's check.

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace QZTest {

// (path, content) of each file, folder by folder, names in byte order.
inline std::vector<std::pair<std::string, std::string>> SeedFiles(const std::string& folders)
{
    std::vector<std::pair<std::string, std::string>> seeds;
    std::stringstream list(folders);
    std::string folder;
    while (std::getline(list, folder, ':'))
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                const std::string path = folder + "/" + entry->d_name;
                struct stat info;
                if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    names.push_back(entry->d_name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
        {
            std::ifstream in(folder + "/" + name, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            seeds.emplace_back(folder + "/" + name, content.str());
        }
    }
    return seeds;
}

// Runs check(bytes, size) on every seed file of the folders (at least atLeast of them), each
// under its path as the failure trace, with the assertions and lines that damaged input makes
// kept quiet.
template <class Check>
void ReplaySeedFiles(const std::string& folders, std::size_t atLeast, Check check)
{
    const auto seeds = SeedFiles(folders);
    EXPECT_GE(seeds.size(), atLeast);
    AssertionRecorder quietAssertions;
    StderrCapture quiet;
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.first);
        check(reinterpret_cast<const std::uint8_t*>(seed.second.data()), seed.second.size());
    }
}

} // namespace QZTest
