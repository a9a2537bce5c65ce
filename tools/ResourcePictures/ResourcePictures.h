#pragma once
// The pictures of the program's skin, drawn with the toolkit: the shutdown picture (1280 x 800, the
// size the framebuffer takes), the four display test pictures, and the small result marks that a
// result look shows beside its colour (a ring untested, a cross failed, a tick passed, three dots
// testing, a question mark inconclusive), so that no verdict is told by colour alone. The
// generator beside this file
// writes them into Panel/Main/Resources; the tests draw them again and compare with the committed
// files, so a change here without a new run of the generator is found.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QZTools {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// A result mark's side in pixels (the skin docks it at the right of a result look).
constexpr int kMarkSize = 16;

struct ResourcePicture
{
    const char* file; // the file name in the resource folder (lower case: the skin reader asks for it so)
    juce::Image image;
};

// Every picture of the skin, drawn with the DejaVu Sans face at fontPath. Empty when the face
// cannot be loaded.
std::vector<ResourcePicture> DrawResourcePictures(const char* fontPath);

// The pictures as PNG bytes, as the generator writes them.
juce::MemoryBlock EncodePng(const juce::Image& image);

constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace QZTools
