// Writes and reads the files and wire blocks whose bytes must not depend on the machine that made
// them: a settings property list, a packed variant block and a WAV recording. The board (32-bit
// ARM) and the PCs (x86-64) must write the same bytes and read each other's files; the check
// script compares them and adds Python's plistlib and wave as independent writers and readers.
//
//   portable_files write <folder>   writes settings.plist, variant.bin and tone.wav
//   portable_files read <folder>    reads the three back; every difference from the expected
//                                   contents is printed and the exit status is 1
//
// The expected contents are repeated in check_portable_files.py: change both together.

#include "Panel/Engine/TestAppCommon/WaveFileWriter.h"
#include "QZFramework/System/XNode/XNode.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using QZ::Variant;

namespace {

// Counts every Fail call in both modes; main turns any nonzero count into exit status 1.
int gFailures = 0;

// Prints and counts but never stops the run, so every difference in the three files is reported,
// not just the first.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "portable_files: %s\n", what.c_str());
    ++gFailures;
}

void Expect(bool ok, const std::string& what)
{
    if (!ok)
        Fail(what);
}

// ---- settings property list ----------------------------------------------------------------

const unsigned char kSerialBytes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, 0x3c, 0x26};

// Returns true only when WriteToFile returns 0. Largest and Smallest are the 32-bit limits; the
// smallest is written as -2147483647 - 1 because 2147483648 does not fit in an int.
bool WritePropertyList(const std::string& path)
{
    XNodeHolder root;
    root.Create(XNode::kTypeDict);
    root->CreatePath("Name")->SetString("Deck A <1> & \xc3\x84rger");
    root->CreatePath("Count")->SetInteger(-123456789);
    root->CreatePath("Largest")->SetInteger(2147483647);
    root->CreatePath("Smallest")->SetInteger(-2147483647 - 1);
    root->CreatePath("Gain")->SetReal(-1.5);
    root->CreatePath("Enabled")->SetBool(true);
    root->CreatePath("Muted")->SetBool(false);
    root->CreatePath("Serial")->SetData(kSerialBytes, sizeof(kSerialBytes));
    // Created through a path like the other keys, then turned into an array holding two integers
    // and a string, so mixed child types are exercised.
    XNode* channels = root->CreatePath("Channels");
    channels->SetType(XNode::kTypeArray);
    channels->AddChild(XNode::NewInteger(1));
    channels->AddChild(XNode::NewInteger(2));
    channels->AddChild(XNode::NewString("three"));
    root->CreatePath("Audio.Rate")->SetInteger(48000);
    return root->WriteToFile(path.c_str(), 0) == 0;
}

void ReadPropertyList(const std::string& path)
{
    // A null holder means the file could not be loaded or parsed, and no key can then be checked.
    XNodeHolder root(XNode::LoadFile(path.c_str(), nullptr));
    if (root.Get() == nullptr) {
        Fail(path + ": not readable");
        return;
    }
    // Checks presence and type together, reports one failure naming the key, and returns null so
    // the caller's value check is skipped.
    auto find = [&](const char* key, std::uint32_t type) -> XNode* {
        XNode* node = root->FindPath(key, XNode::kPathFind);
        if (node == nullptr || node->GetType() != type) {
            Fail(path + ": " + key + " missing or of another type");
            return nullptr;
        }
        return node;
    };
    if (XNode* n = find("Name", XNode::kTypeString))
        Expect(std::string(n->GetText()) == "Deck A <1> & \xc3\x84rger", "Name differs");
    // The same four values the writer sets, looked up by the same path strings.
    struct
    {
        const char* key;
        std::int32_t value;
    } const integers[] = {
        {"Count", -123456789}, {"Largest", 2147483647}, {"Smallest", -2147483647 - 1}, {"Audio.Rate", 48000}};
    for (const auto& i : integers)
        if (XNode* n = find(i.key, XNode::kTypeInteger))
            Expect(n->GetInteger() == i.value, std::string(i.key) + " differs");
    // -1.5 is exact in both float and double, so the comparison holds whichever width GetReal
    // returns.
    if (XNode* n = find("Gain", XNode::kTypeReal))
        Expect(n->GetReal() == -1.5f, "Gain differs");
    if (XNode* n = find("Enabled", XNode::kTypeBool))
        Expect(n->GetBool(), "Enabled differs");
    if (XNode* n = find("Muted", XNode::kTypeBool))
        Expect(!n->GetBool(), "Muted differs");
    // The length is compared first, so memcmp never reads past a shorter text.
    if (XNode* n = find("Serial", XNode::kTypeData))
        Expect(n->GetTextLength() == sizeof(kSerialBytes) &&
                   std::memcmp(n->GetText(), kSerialBytes, sizeof(kSerialBytes)) == 0,
            "Serial differs");
    if (XNode* n = find("Channels", XNode::kTypeArray)) {
        Expect(n->GetChildCount() == 3, "Channels count differs");
        // The children are only indexed when exactly three are present.
        if (n->GetChildCount() == 3) {
            Expect(n->GetChild(0)->GetInteger() == 1 && n->GetChild(1)->GetInteger() == 2 &&
                       n->GetChild(1)->GetType() == XNode::kTypeInteger &&
                       std::string(n->GetChild(2)->GetText()) == "three",
                "Channels differ");
        }
    }
}

// ---- packed variant block ------------------------------------------------------------------

const unsigned char kBlockBytes[] = {0x00, 0x01, 0x02, 0xff};

// The items of the block, in order; the nested array is the last.
std::vector<Variant> BlockItems()
{
    // Built by both the writer and the reader, so the expected items are always the written ones.
    // Each value needs its full width: 250 is above the int8 maximum of 127, 60000 is above 32767,
    // and 4000000000 is above the int32 maximum. -(2^40)-5 needs more than 32 bits, and 2^63+7
    // sets the top bit of a 64-bit value.
    std::vector<Variant> items;
    items.emplace_back(true);
    items.emplace_back(std::int8_t(-5));
    items.emplace_back(std::uint8_t(250));
    items.emplace_back(std::int16_t(-30000));
    items.emplace_back(std::uint16_t(60000));
    items.emplace_back(std::int32_t(-2000000000));
    items.emplace_back(std::uint32_t(4000000000u));
    items.emplace_back(0.75f);
    items.emplace_back(-1234.5);
    items.emplace_back(static_cast<long long>(-(1LL << 40) - 5));
    items.emplace_back(static_cast<unsigned long long>((1ULL << 63) + 7));
    // The string and data items start empty and are filled through their setters.
    items.emplace_back();
    items.back().SetString("Deck B");
    items.emplace_back();
    items.back().SetData(kBlockBytes, sizeof(kBlockBytes));
    Variant pair;
    pair.SetNumberPair(7, 0.5);
    items.push_back(pair);
    return items;
}

// Returns true only when every byte is written and fclose succeeds, since fclose can report a
// failed flush.
bool WriteVariantBlock(const std::string& path)
{
    const std::vector<Variant> items = BlockItems();
    Variant block;
    block.SetArray(items.data(), static_cast<unsigned>(items.size()));
    unsigned size = 0;
    // The const cast selects the const GetData, which gives the block's bytes and their size in
    // size.
    const void* bytes = static_cast<const Variant&>(block).GetData(size);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void ReadVariantBlock(const std::string& path)
{
    // Reads the whole file in 4096-byte chunks until fread returns 0.
    std::vector<unsigned char> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    } else {
        Fail(path + ": not readable");
        return;
    }
    Variant block;
    // Rebuilds the array from the raw bytes. The count is compared before any item is fetched, so
    // the indices used below stay in range.
    block.SetTypedData(Variant::T_ARRAY, bytes.data(), static_cast<unsigned>(bytes.size()));
    const std::vector<Variant> expected = BlockItems();
    if (block.GetListEntryCount() != expected.size()) {
        Fail(path + ": " + std::to_string(block.GetListEntryCount()) + " items");
        return;
    }
    // An item passes only when GetArrayItem returns 0 and the item compares equal to the expected
    // one.
    for (unsigned i = 0; i < expected.size(); ++i) {
        Variant item;
        Expect(block.GetArrayItem(i, item) == 0 && item == expected[i], path + ": item " + std::to_string(i) + " differs");
    }
}

// ---- WAV recording -------------------------------------------------------------------------

constexpr int kWavFrames = 64;
// Compared exactly with the reader's sampleRate; 48000 is exact in a double.
constexpr double kWavRate = 48000.0;

// The 24-bit sample values of the recording. The toolkit scales float samples by 2^23, so these
// values divided by 2^23 are exact in float and come back unchanged.
int WavSample(int i)
{
    // (i*37)%97 lies in 0..96, so the result lies in -480000..480000, well inside the 24-bit
    // range. For example, i=0 gives -480000 and i=1 gives (37-48)*10000 = -110000.
    return ((i * 37) % 97 - 48) * 10000;
}

// Divides each value by 2^23 = 8388608 and writes one 24-bit channel. Close runs even when Write
// fails, and the result reflects Write alone.
bool WriteWav(const std::string& path)
{
    std::vector<float> samples(kWavFrames);
    for (int i = 0; i < kWavFrames; ++i)
        samples[i] = static_cast<float>(WavSample(i) / 8388608.0);
    float* channels[] = {samples.data()};
    QZ::RCPtr<QZ::LWaveFileWriter> writer = QZ::LWaveFileWriter::Create();
    if (writer->Open(QZ::StringT<char, unsigned short>(path.c_str()), 1, 24, kWavRate) != QZ::kResultOk)
        return false;
    const bool ok = writer->Write(channels, 1, 0, kWavFrames) == QZ::kResultOk;
    writer->Close();
    return ok;
}

void ReadWav(const std::string& path)
{
    // With true, the stream is deleted if the format cannot open it, and otherwise the reader owns
    // it.
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(path)), true));
    if (!reader) {
        Fail(path + ": not readable");
        return;
    }
    // A format difference is reported, but the samples are still read and compared.
    Expect(reader->numChannels == 1 && reader->bitsPerSample == 24 && reader->sampleRate == kWavRate &&
               reader->lengthInSamples == kWavFrames,
        path + ": format differs");
    std::vector<int> samples(kWavFrames);
    int* channels[] = {samples.data()};
    if (!reader->read(channels, 1, 0, kWavFrames, false)) {
        Fail(path + ": samples not readable");
        return;
    }
    // The reader gives integers left-justified in 32 bits.
    for (int i = 0; i < kWavFrames; ++i)
        Expect(samples[i] / 256 == WavSample(i), path + ": sample " + std::to_string(i) + " differs");
}

} // namespace

// Status 2 is kept for a wrong command line, apart from 1, which means differences.
int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: portable_files write|read <folder>\n");
        return 2;
    }
    const std::string dir = argv[2];
    // Each step runs even after an earlier one fails, so one run reports every file.
    if (std::strcmp(argv[1], "write") == 0) {
        Expect(WritePropertyList(dir + "/settings.plist"), "settings.plist not written");
        Expect(WriteVariantBlock(dir + "/variant.bin"), "variant.bin not written");
        Expect(WriteWav(dir + "/tone.wav"), "tone.wav not written");
    } else {
        ReadPropertyList(dir + "/settings.plist");
        ReadVariantBlock(dir + "/variant.bin");
        ReadWav(dir + "/tone.wav");
    }
    return gFailures == 0 ? 0 : 1;
}
