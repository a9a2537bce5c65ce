#pragma once
// Audio channel buffers as the audio code hands them around: counted byte buffers holding float
// samples, one per channel, in a framework array.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstring>
#include <vector>

namespace QZTest {

using ChannelBuffers = QZ::Array<QZ::RCPtr<QZ::LIBuffer>>;

// One buffer per channel holding a copy of that channel's samples.
template <typename S>
ChannelBuffers MakeChannelBuffers(const std::vector<std::vector<S>>& channels)
{
    ChannelBuffers buffers;
    for (const std::vector<S>& samples : channels)
    {
        QZ::RCPtr<QZ::LIBuffer> buffer;
        QZ::LSampleBuffer::Create(buffer, static_cast<std::uint32_t>(samples.size() * sizeof(S)));
        if (!samples.empty())
            std::memcpy(buffer->GetData(), samples.data(), samples.size() * sizeof(S));
        buffers.Append(buffer);
    }
    return buffers;
}

template <typename S>
std::vector<S> Samples(const ChannelBuffers& buffers, unsigned channel)
{
    const QZ::RCPtr<QZ::LIBuffer>& buffer = buffers.GetAt(channel);
    const S* data = static_cast<const S*>(buffer->GetData());
    return std::vector<S>(data, data + buffer->GetSize() / sizeof(S));
}

} // namespace QZTest
