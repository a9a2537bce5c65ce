// Draws the pictures of the program's skin and writes them as PNG files (8-bit RGB; the screen's
// 1280 x 800, the result marks 16 x 16) into the given folder, normally Panel/Main/Resources. The
// program never draws them itself: run this after changing a picture and commit the files.
//
//   resource_pictures <resource folder> [font file]

#include "tools/ResourcePictures/ResourcePictures.h"

#include <cstdio>

namespace {

int Generate(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <resource folder> [font file]\n", argv[0]);
        return 2;
    }
    const char* fontPath = argc == 3 ? argv[2] : QZTools::kDefaultFontPath;
    const std::vector<QZTools::ResourcePicture> pictures = QZTools::DrawResourcePictures(fontPath);
    if (pictures.empty()) {
        std::fprintf(stderr, "cannot load %s\n", fontPath);
        return 1;
    }
    const juce::File folder =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(juce::CharPointer_UTF8(argv[1])));
    for (const QZTools::ResourcePicture& picture : pictures) {
        const juce::MemoryBlock png = QZTools::EncodePng(picture.image);
        const juce::File file = folder.getChildFile(picture.file);
        if (!file.replaceWithData(png.getData(), png.getSize())) {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf("%s: %d bytes\n", picture.file, static_cast<int>(png.getSize()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int result = Generate(argc, argv);
    // The toolkit's font caches are singletons that must go before static destruction.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
