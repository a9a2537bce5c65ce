/*
 * Replays fixed inputs through the property-list fuzz entry point inside an ordinary test run, so
 * a crash on any of them fails the suite. Nothing is checked beyond the calls returning. Standard
 * error is captured so that the reader's error lines stay out of the test log.
 */
#include "fuzz/QZFramework/System/XNode/XNodeFuzzBody.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The seeds of the property-list fuzz target (fuzz/corpus/xnode holds the same), replayed on every test run: well-formed lists, the forms the
// reader treats specially, and damaged ones.
TEST(XNodeFuzzReplay, SeedsAndDeepInputPassTheFuzzCheck)
{
    // The explicit length 16 keeps the NUL and control bytes that would end a C string: six for
    // <dict>, three raw bytes, seven for </dict>.
    const std::string seeds[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>a</key><string>x&amp;y</string>\n\t<key>b</key><array><integer>1</integer><real>2.5</real>"
        "<true/><false/><data>AAEC</data><dict/></array>\n</dict>\n</plist>\n",
        "<dict><key>lone</key></dict>",
        "<dict><key></key><string>no key</string></dict>",
        "<array><key>k</key><integer>0x7fffffffff</integer><string>\r\n</string></array>",
        "<plist><plist><dict><key>x</key><plist/></dict></plist></plist>",
        "<dict><key>d</key><date>2020-01-01T00:00:00Z</date><key>e</key><data>not base64!</data></dict>",
        "<string visible=\"true\" locked=\"TRUE\">&#x10FFFF;&#x20;</string>",
        "<dict><key>a</key><dict><key>b</key><array><array><array></array></array></array></dict></dict>",
        "<dict><key>a</key><string>unterminated",
        std::string("<dict>\0\1\2</dict>", 16),
        "<integer>5</integer><integer>6</integer>",
    };
    QZTest::StderrCapture quiet;
    for (const std::string& seed : seeds)
        QZFuzz::FuzzXNodeInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    // 5000 opening array tags with no closing ones, far past the nesting the reader keeps, must
    // still return.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    QZFuzz::FuzzXNodeInput(reinterpret_cast<const std::uint8_t*>(deep.data()), deep.size());
    // Reaching this line is the pass condition.
    SUCCEED();
}

} // namespace
