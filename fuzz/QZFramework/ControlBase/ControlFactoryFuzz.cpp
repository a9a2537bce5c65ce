// libFuzzer entry for the skin and string-table reader (see ControlFactoryFuzzBody.h). Each input
// is the skin file of a private resource folder (made once, with empty string tables and the
// images "a.png" and "m.png" that the seeds name). Build and run as README.md ("Fuzzing") says:
//   build/fuzz/fuzz/skin_fuzz fuzz/corpus/skins -close_fd_mask=2
// (the mask silences the assertion lines that doubtful input prints; the fuzzer's own reports still show)
#include "ControlFactoryFuzzBody.h"

#include <juce_graphics/juce_graphics.h>

#include <stdlib.h>

namespace {

std::string gResourceFolder;

void WriteText(const std::string& path, const char* text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fputs(text, file) < 0)
        std::abort();
    std::fclose(file);
}

void WritePng(const std::string& path, int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::FileOutputStream stream{juce::File(path)};
    if (!juce::PNGImageFormat().writeImageToStream(image, stream))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/skin-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    gResourceFolder = folder;
    WriteText(gResourceFolder + "/StringTables.xml", "<StringTables/>");
    WriteText(gResourceFolder + "/FrameworkStrings.xml", "<StringTables/>");
    WritePng(gResourceFolder + "/a.png", 8, 4, juce::Colour(0xFF0000FFu));
    WritePng(gResourceFolder + "/m.png", 4, 4, juce::Colour(0x80FFFFFFu));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzSkinInput(data, size, gResourceFolder);
}
