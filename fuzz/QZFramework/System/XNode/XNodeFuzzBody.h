#pragma once
// The property-list reader's fuzz check, shared by the libFuzzer target and the unit test that
// replays its seeds: any input is parsed without a crash, and whatever the reader accepts, the
// writer writes as text that the reader accepts again.

#include "QZFramework/System/XNode/XNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace QZFuzz {

inline int FuzzXNodeInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0; // Parse takes length 0 as "measure the text", which a fuzz input is not
    XNode* tree = XNode::Parse(reinterpret_cast<const char*>(data), size, "fuzz", nullptr);
    if (tree == nullptr)
        return 0;
    XNode::OutputBuffer output(nullptr, 0, true);
    if (tree->Write(output, XNode::kWriteFraming | XNode::kWriteVolatile) != 0)
        std::abort();
    XNode* again = XNode::Parse(output.mBuffer, output.mUsed, "fuzz-rewritten", nullptr);
    if (again == nullptr)
        std::abort();
    std::free(output.mBuffer);
    again->Destroy();
    delete again;
    tree->Destroy();
    delete tree;
    return 0;
}

} // namespace QZFuzz
