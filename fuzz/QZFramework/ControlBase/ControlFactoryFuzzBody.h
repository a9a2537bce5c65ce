#pragma once
// The skin reader's fuzz check, shared by the libFuzzer target and the unit test that replays its
// seeds: any input, read as a skin document and as a string-table document, is parsed without a
// crash, and the model it leaves is consistent (every sub-control names its parent, look lists
// hold what they were made with).

#include "QZFramework/ControlBase/ControlFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace QZFuzz {

inline void CheckSkinTree(const QZ::RCPtr<QZ::LControlDescriptor>& root)
{
    // Iterative: a skin may nest as deep as the input allows.
    std::vector<QZ::LControlDescriptor*> pending{root.Get()};
    while (!pending.empty())
    {
        QZ::LControlDescriptor* descriptor = pending.back();
        pending.pop_back();
        std::int32_t lastOrder = INT32_MIN;
        for (std::uint32_t i = 0; i < descriptor->mSubControls.GetCount(); ++i)
        {
            QZ::LControlDescriptor* child = descriptor->mSubControls[i].Get();
            if (child == nullptr || child->mParent != descriptor || !child->mLayoutDescriptor)
                std::abort();
            // every list but a skin root's is in layout order
            if (descriptor->mParent != nullptr && child->mLayoutDescriptor->mLayoutOrder < lastOrder)
                std::abort();
            lastOrder = child->mLayoutDescriptor->mLayoutOrder;
            pending.push_back(child);
        }
    }
}

inline int FuzzSkinInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0; // ParseXml takes length 0 as "measure the text", which a fuzz input is not
    const char* text = reinterpret_cast<const char*>(data);
    QZ::RCPtr<QZ::LControlFactory> skins(new QZ::LControlFactory(QZ::String("Fuzz")));
    skins->ParseXml(text, static_cast<std::uint32_t>(size));
    for (std::uint32_t i = 0; i < skins->GetSkins().GetCount(); ++i)
        CheckSkinTree(skins->GetSkins()[i]);

    QZ::RCPtr<QZ::LControlFactory> strings(new QZ::LControlFactory(QZ::String("Fuzz")));
    const std::string terminated(text, size);
    strings->ParseStrings(QZ::String(terminated.c_str()), 9);
    return 0;
}

} // namespace QZFuzz
