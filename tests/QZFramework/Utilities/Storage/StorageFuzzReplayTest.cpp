// Replays the fuzz seeds and a short run of pseudo-random inputs through the fuzz body of the
// storage readers (packed-array blocks, hexadecimal and base64 decoding, UTF-8 conversion), so that
// the normal test run covers the paths the fuzzer explores.
#include "fuzz/QZFramework/Utilities/Storage/StorageFuzzBody.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Input = std::vector<std::uint8_t>;

void Put32(Input& in, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        in.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Input Item(std::uint32_t size, std::uint32_t format, std::uint32_t type, const std::string& payload)
{
    Input in;
    Put32(in, size);
    Put32(in, format);
    Put32(in, type);
    in.insert(in.end(), payload.begin(), payload.end());
    return in;
}

std::string ItemBytes(const Input& in) { return std::string(in.begin(), in.end()); }

Input Packed(std::initializer_list<Input> items)
{
    Input in{0};
    for (const Input& item : items)
        in.insert(in.end(), item.begin(), item.end());
    return in;
}

Input Text(std::uint8_t selector, const std::string& text)
{
    Input in{selector};
    in.insert(in.end(), text.begin(), text.end());
    return in;
}

} // namespace

TEST(StorageFuzzReplay, SeedsAndDamagedInputs)
{
    const std::vector<Input> inputs = {
        Packed({Item(16, 1, 6, std::string("\x05\0\0\0", 4)), Item(15, 1, 15, std::string("ab\0", 3))}),
        Packed({Item(12 + 13 + 15, 1, 16, ItemBytes(Item(13, 1, 1, "\x01")) + ItemBytes(Item(15, 1, 15, std::string("in\0", 3))))}),
        Packed({Item(12 + 13 + 15, 1, 16, ItemBytes(Item(13, 1, 1, "\x01")) + ItemBytes(Item(40, 1, 15, std::string("in\0", 3))))}),
        Packed({Item(0, 1, 6, "abcd")}),
        Packed({Item(4, 1, 6, "abcd")}),
        Packed({Item(0xFFFFFFFFu, 1, 6, "abcd")}),
        Packed({Item(15, 1, 15, "abc")}),
        Packed({Item(13, 0, 12, "x")}),
        Packed({Item(12, 7, 6, "")}),
        Input{0, 1, 2},
        Input{0},
        Text(1, std::string("\x02") + "0aFf41"),
        Text(1, std::string("\x00", 1) + "0g"),
        Text(1, std::string("\x07") + "abc"),
        Text(2, std::string("\x01") + "Zm9vYmFy"),
        Text(2, std::string("\x00", 1) + "QQ=="),
        Text(2, std::string("\x03") + "QQ="),
        Text(2, std::string("\x00", 1) + "QU*D"),
        Text(3, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"),
        Text(3, "A\xC3\x28"),
        Text(3, "\xF4\x90\x80\x80\xED\xA0\x80"),
    };
    QZTest::StderrCapture quiet;
    for (const Input& input : inputs)
        EXPECT_EQ(QZFuzz::FuzzOneInput(input.data(), input.size()), 0);
}

TEST(StorageFuzzReplay, ShortPseudoRandomRun)
{
    // A fixed linear congruential sequence: the same inputs on every run.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    QZTest::StderrCapture quiet;
    for (int round = 0; round < 2000; ++round) {
        Input input(1 + next() % 64);
        for (std::uint8_t& b : input)
            b = next();
        // Small item sizes are the interesting ones for the block reader.
        if (input[0] % 4 == 0 && input.size() > 5)
            input[1] = static_cast<std::uint8_t>(input[1] % 40), input[2] = input[3] = input[4] = 0;
        EXPECT_EQ(QZFuzz::FuzzOneInput(input.data(), input.size()), 0);
    }
}
