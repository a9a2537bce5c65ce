#pragma once
// The skin reader's fuzz check, shared by the libFuzzer target and the unit test that replays its
// seeds: any input, read as a skin document and as a string-table document, is parsed without a
// crash, the model it leaves is consistent (every sub-control names its parent, look lists hold
// what they were made with), and the visual parts its looks name are made without a crash.

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ControlBase/VisualPartDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace QZFuzz {

// ordered: the document was read to its end, so every sub-control list was sorted when its
// element ended (a document that breaks off leaves the lists of its open elements as read).
inline void CheckSkinTree(const QZ::RCPtr<QZ::LControlDescriptor>& root, bool ordered)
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
            if (ordered && descriptor->mParent != nullptr && child->mLayoutDescriptor->mLayoutOrder < lastOrder)
                std::abort();
            lastOrder = child->mLayoutDescriptor->mLayoutOrder;
            pending.push_back(child);
        }
    }
}

// Makes the visual parts of every look the skins name, as drawing them would: each part's image
// and mask rectangles are cut out of their files and colourised.
inline void MakeVisualParts(const QZ::RCPtr<QZ::LControlDescriptor>& root)
{
    const auto make = [](const QZ::RCPtr<QZ::LVisualPartDescriptor>& part) {
        if (part)
            part->CreateVisualPart();
    };
    std::vector<QZ::LControlDescriptor*> pending{root.Get()};
    while (!pending.empty())
    {
        QZ::LControlDescriptor* descriptor = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < descriptor->mSubControls.GetCount(); ++i)
            pending.push_back(descriptor->mSubControls[i].Get());
        const QZ::LSkinDescriptor* skin = descriptor->mSkinDescriptor.Get();
        if (skin == nullptr || !skin->mLookList)
            continue;
        for (std::uint32_t i = 0; i < skin->mLookList->GetCount(); ++i)
        {
            const QZ::LLookDescriptor* look = skin->mLookList->GetAt(i).Get();
            if (look == nullptr)
                continue;
            if (look->mClientPart)
                make(look->mClientPart->mPart);
            for (std::uint32_t j = 0; j < look->mNonClientParts.GetCount(); ++j)
                if (look->mNonClientParts[j])
                    make(look->mNonClientParts[j]->mPart);
            make(look->mTextForegroundPart);
        }
    }
}

// Reads the input as a skin document and as a string-table document. With a resource folder the
// input is that folder's skin file (written there first), so the parts find the images the folder
// holds; without one it is parsed from memory.
inline int FuzzSkinInput(const std::uint8_t* data, std::size_t size, const std::string& resourceFolder = std::string())
{
    if (size == 0)
        return 0; // ParseXml takes length 0 as "measure the text", which a fuzz input is not
    const char* text = reinterpret_cast<const char*>(data);
    QZ::RCPtr<QZ::LControlFactory> skins(new QZ::LControlFactory(QZ::String("Fuzz")));
    QZ::QZRESULT read = QZ::kResultOk;
    if (resourceFolder.empty())
    {
        read = skins->ParseXml(text, static_cast<std::uint32_t>(size));
    }
    else
    {
        std::FILE* file = std::fopen((resourceFolder + "/Skins.xml").c_str(), "wb");
        if (file == nullptr || std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
        read = skins->LoadResources(QZ::String(resourceFolder.c_str()), 9);
    }
    for (std::uint32_t i = 0; i < skins->GetSkins().GetCount(); ++i)
    {
        CheckSkinTree(skins->GetSkins()[i], read == QZ::kResultOk);
        MakeVisualParts(skins->GetSkins()[i]);
    }

    QZ::RCPtr<QZ::LControlFactory> strings(new QZ::LControlFactory(QZ::String("Fuzz")));
    const std::string terminated(text, size);
    strings->ParseStrings(QZ::String(terminated.c_str()), 9);
    return 0;
}

} // namespace QZFuzz
