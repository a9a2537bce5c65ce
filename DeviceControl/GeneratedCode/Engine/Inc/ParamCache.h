#pragma once
// LParamCache: the last known value of every device parameter, one slot per parameter id (relative
// to the root's first id). A slot holds the value itself for a parameter written without a
// sub-key, or a QZ::ParamValues list sorted by sub-key for one written with sub-keys. The
// root-module engine creates it and hands it to the root module, which stores every value from the
// device or the application into it and answers every read from it; SetValue reports whether
// anything changed, so that only real changes travel on.
//
// No lock: the root module serialises its calls under its own mutex.

#include "DeviceControlClient/Inc/ParamContainers.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>
#include <memory>

class LParamCache : public virtual QZ::LRefCountedObject
{
public:
    // The number of parameters of the module tree.
    static constexpr std::uint32_t kParamCount = 188;

    explicit LParamCache(std::uint32_t count = kParamCount);
    ~LParamCache() override;

    // 0 stored (the value changed; OnValueChanged runs when notify is set), 1 an equal value was
    // already cached (nothing changes), -1 for an index outside the cache or a malformed slot list
    // (nothing changes).
    virtual std::int32_t SetValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool notify);
    // 0 found (out holds the value; for an empty sub-key the whole slot, list or not), 1 nothing
    // stored under that sub-key, -1 index outside the cache, -4 or -7 malformed slot list; out is
    // empty unless found.
    virtual std::int32_t GetValue(const QZ::ParamDescriptor& descriptor, QZ::Variant& out) const;
    // No effect.
    virtual void Reserved();
    // The change hook: the base does nothing and answers 0x80000008 (not implemented).
    virtual QZ::QZRESULT OnValueChanged(std::uint32_t index, const QZ::Variant& stored);

    std::uint32_t GetCount() const { return mCount; }

private:
    const std::uint32_t mCount;
    std::unique_ptr<QZ::Variant[]> mEntries;
};
