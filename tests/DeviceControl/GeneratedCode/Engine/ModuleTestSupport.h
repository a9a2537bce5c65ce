#pragma once
// What the tests of the generated modules share: the text of a thrown Logic Error, a stand-in root
// that keeps what its tree forwards and records device writes, and one check of a module's own
// parameters driven by a row of expected lines.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModulePattern.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ModuleTest {

constexpr const char* kBase = "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface";

// The path the texts of module Name carry.
inline std::string Source(const std::string& name)
{
    return "DeviceControl/GeneratedCode/Engine/Src/" + name;
}

inline std::string Text(const std::string& detail, const std::string& path, int line)
{
    return "Logic Error : " + (detail.empty() ? "" : detail + " : ") + " : " + path + " : Line " + std::to_string(line);
}

inline std::string InvalidFirstParamID(const std::string& name, int line)
{
    return Text("Invalid FirstParamID", Source(name), line);
}

// The text of the Logic Error the call raises ("" when it raises none).
inline std::string Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "";
}

// The readable name of a mangled type name ("" when it is not one).
inline std::string Demangled(const std::string& mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
        std::free);
    return status == 0 ? name.get() : "";
}

// A stand-in for the root module: the top of a tree at first id first, holding the values its
// tree forwards (and answering mResult for each), and writing special ids to a recorded device.
class TestRoot : public LParameterizedModule, public IModuleTreeTop
{
public:
    explicit TestRoot(std::int32_t first = 1000) { LParameterizedModule::Init(nullptr, first, 0); }

    // Binds module to this root at offset from the root's first id; throws what the module throws.
    void Place(LParameterizedModule& module, std::int32_t offset) { module.Init(this, mFirstParamID + offset, 0); }

    std::int32_t ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override
    {
        mForwarded.push_back(descriptor);
        mValues[descriptor.mID] = value;
        return mResult;
    }
    QZ::Variant QueryParamValue(const QZ::ParamDescriptor& descriptor) override { return mValues[descriptor.mID]; }
    std::int32_t WriteSpecialParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant&) override
    {
        mDeviceWrites.push_back(descriptor.mID);
        return mDeviceResult;
    }

    std::map<std::int32_t, QZ::Variant> mValues;
    std::vector<QZ::ParamDescriptor> mForwarded;
    std::vector<std::int32_t> mDeviceWrites;
    std::int32_t mResult = 7;
    std::int32_t mDeviceResult = 0;
};

// A module with own parameters: where it sits, how many it owns and the lines of its own file.
struct OwnParameters
{
    const char* name;
    std::function<QZ::RCPtr<LParameterizedModule>()> create;
    std::int32_t offset; // from the root's first id
    std::int32_t count;
    int setOutOfRange;
    int setNotSpecial;
    int setDeviceWrite;
    int get;
    int initial;
    bool startsAsTextList; // the initial value: a list of one empty text, else the empty value
};

// Every own id climbs to the root and back; other ids are refused with the module's lines; special
// ids go to the device unless they come from it; without an upstream the base's assertions fire.
inline void CheckOwnParameters(const OwnParameters& row)
{
    SCOPED_TRACE(row.name);
    const std::string file = Source(row.name);
    QZ::RCPtr<TestRoot> root(new TestRoot());
    QZ::RCPtr<LParameterizedModule> module = row.create();

    // Before Init: no upstream.
    {
        QZTest::AssertionRecorder asserts;
        const std::int32_t unbound = 0;
        EXPECT_EQ(module->SetParamValue(QZ::ParamDescriptor(unbound), QZ::Variant(1), false), -1);
        EXPECT_EQ(module->GetParamValue(QZ::ParamDescriptor(unbound)).GetType(), QZ::Variant::T_NONE);
        EXPECT_TRUE(asserts.Fired(kBase, 108)) << Describe(asserts.Records());
        EXPECT_TRUE(asserts.Fired(kBase, 122)) << Describe(asserts.Records());
    }

    root->Place(*module, row.offset);
    const std::int32_t first = root->GetFirstParamID() + row.offset;
    EXPECT_EQ(module->GetParamCount(), static_cast<std::uint32_t>(row.count));
    for (std::int32_t id = first; id < first + row.count; ++id) {
        const QZ::ParamDescriptor descriptor(id, QZ::Variant(3u));
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(module->SetParamValue(descriptor, QZ::Variant(id * 2), false), 7) << id;
        ASSERT_FALSE(root->mForwarded.empty());
        EXPECT_TRUE(root->mForwarded.back() == descriptor) << id; // sub-key passed unchanged
        EXPECT_TRUE(module->GetParamValue(descriptor) == QZ::Variant(id * 2)) << id;
        EXPECT_EQ(asserts.Count(), 0u) << id << Describe(asserts.Records());
        const QZ::Variant initial = module->GetInitialParamValue(id);
        if (row.startsAsTextList) {
            ASSERT_EQ(initial.GetListEntryCount(), 1u) << id;
            QZ::Variant item;
            initial.GetArrayItem(0, item);
            EXPECT_EQ(item.GetType(), QZ::Variant::T_STRING) << id;
            EXPECT_STREQ(item.GetString(), "") << id;
        } else {
            EXPECT_EQ(initial.GetType(), QZ::Variant::T_NONE) << id;
        }
    }

    struct SetCase
    {
        std::int32_t id;
        bool fromDevice;
        std::int32_t deviceResult;
        std::int32_t result;
        int line; // of the module's file; 0 for none
        std::size_t deviceWrites;
    };
    const SetCase sets[] = {
        {first + row.count, false, 0, -1, row.setOutOfRange, 0},
        {first - 1, false, 0, -1, row.setOutOfRange, 0},
        {-128, false, 0, -1, row.setNotSpecial, 0},
        {-257, false, 0, -1, row.setNotSpecial, 0},
        {-200, true, 0, 1, 0, 0},
        {-200, false, 0, 1, 0, 1},
        {-256, false, 5, 1, 0, 1},
        // A refused device write is reported with the device's result, not as handled.
        {-129, false, -5, -5, row.setDeviceWrite, 1},
    };
    for (const SetCase& c : sets) {
        root->mForwarded.clear();
        root->mDeviceWrites.clear();
        root->mDeviceResult = c.deviceResult;
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(module->SetParamValue(QZ::ParamDescriptor(c.id), QZ::Variant(1), c.fromDevice), c.result) << c.id;
        EXPECT_EQ(asserts.Count(), c.line != 0 ? 1u : 0u) << c.id << Describe(asserts.Records());
        if (c.line != 0) {
            EXPECT_TRUE(asserts.Fired(file, c.line)) << c.id << Describe(asserts.Records());
        }
        EXPECT_EQ(root->mDeviceWrites.size(), c.deviceWrites) << c.id;
        EXPECT_TRUE(root->mForwarded.empty()) << c.id; // nothing but own ids reaches the cache
    }

    for (std::int32_t id : {first + row.count, first - 1, -200}) {
        EXPECT_EQ(Thrown([&] { module->GetParamValue(QZ::ParamDescriptor(id)); }), Text("", file, row.get)) << id;
        EXPECT_EQ(Thrown([&] { module->GetInitialParamValue(id); }), Text("", file, row.initial)) << id;
    }
}

// A new module of type Module with its subtree, as a pointer to the base.
template <class Module>
QZ::RCPtr<LParameterizedModule> Make()
{
    return QZ::RCPtr<LParameterizedModule>(Module::Create());
}

// One place check: a new module placed at offset from a root at rootFirst throws thrown ("" none).
struct PlaceCase
{
    const char* what;
    std::function<QZ::RCPtr<LParameterizedModule>()> create;
    std::int32_t offset;
    std::string thrown;
};

inline void CheckPlaces(const std::vector<PlaceCase>& cases, std::int32_t rootFirst = 1000)
{
    for (const PlaceCase& c : cases) {
        QZ::RCPtr<TestRoot> root(new TestRoot(rootFirst));
        QZ::RCPtr<LParameterizedModule> module = c.create();
        EXPECT_EQ(Thrown([&] { root->Place(*module, c.offset); }), c.thrown) << c.what << " at " << c.offset;
        // The fields are stored before the check, also when it fails.
        EXPECT_EQ(module->GetFirstParamID(), rootFirst + c.offset) << c.what;
        EXPECT_EQ(module->GetInstance(), 0) << c.what;
    }
}

// One id of a routing table: its offset from the module's first id, the module expected to own it
// (null for none) and the RootModuleInterface line of the assertion it raises (0 for none).
struct Route
{
    std::int32_t offset;
    std::function<const LParameterizedModule*()> owner;
    int line;
};

inline void CheckRoutes(LParameterizedModule& module, const std::vector<Route>& routes)
{
    for (const Route& route : routes) {
        const std::int32_t id = module.GetFirstParamID() + route.offset;
        QZTest::AssertionRecorder asserts;
        const QZ::RCPtr<LParameterizedModule> found = module.FindModule(id);
        EXPECT_EQ(found.Get(), route.owner()) << "offset " << route.offset;
        EXPECT_EQ(asserts.Count(), route.line != 0 ? 1u : 0u) << "offset " << route.offset << Describe(asserts.Records());
        if (route.line != 0) {
            EXPECT_TRUE(asserts.Fired(kBase, route.line)) << "offset " << route.offset;
        }
        // The const form routes the same way.
        const LParameterizedModule& constModule = module;
        QZTest::AssertionRecorder again;
        EXPECT_EQ(constModule.FindModule(id).Get(), route.owner()) << "offset " << route.offset;
    }
}

// No module: what a route to a missing child or outside the range expects.
inline const LParameterizedModule* None()
{
    return nullptr;
}

} // namespace ModuleTest
