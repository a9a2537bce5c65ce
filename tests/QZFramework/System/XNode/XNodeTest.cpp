/*
 * Exercises the XNode property-list tree end to end: parsing text into trees, building trees
 * through paths, values, flags and reference counts, writing them back as text, and saving and
 * loading files. Most tests compare trees through Describe, so a round trip must keep keys, types,
 * values and the visible and locked flags. Saves are checked by installing file steps through
 * XNodeSetFileSteps that fail one chosen step. Interop tests run python3 plistlib both on files
 * written here and on files it writes itself.
 */
#include "QZFramework/System/XNode/XNode.h"

#include "FixtureDir.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Releases trees the way every test here does: Destroy first, then delete. A null pointer is
// ignored, so a failed parse can still sit in a Tree.
struct TreeDeleter
{
    void operator()(XNode* node) const
    {
        if (node != nullptr) {
            node->Destroy();
            delete node;
        }
    }
};
using Tree = std::unique_ptr<XNode, TreeDeleter>;

Tree ParseText(const std::string& text)
{
    // The length is passed, so embedded NUL bytes reach the parser; other calls pass 0 with a
    // NUL-terminated text. "test" labels any error line, and no error node is asked for.
    return Tree(XNode::Parse(text.data(), text.size(), "test", nullptr));
}

// Two lower-case hex digits per byte, high nibble first. The cast to unsigned char keeps bytes
// above 0x7F from sign-extending, so 0xFF gives ff.
std::string Hex(const char* bytes, std::uint32_t length)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint32_t i = 0; i < length; ++i) {
        out += digits[(static_cast<unsigned char>(bytes[i]) >> 4) & 15];
        out += digits[static_cast<unsigned char>(bytes[i]) & 15];
    }
    return out;
}

// One line per node: depth, key, type, value and the visible/locked flags, in tree order.
std::string Describe(const XNode* root)
{
    std::string out;
    // Uses an explicit stack instead of recursion. Children are pushed last to first, so they pop
    // in index order and the output lists each parent before its children.
    std::vector<std::pair<const XNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out += std::string(depth, ' ') + "[" + std::string(node->GetKey(), node->GetKeyLength()) + "] ";
        char number[64];
        switch (node->GetType()) {
        case XNode::kTypeString: out += "string " + std::string(node->GetText(), node->GetTextLength()); break;
        case XNode::kTypeData: out += "data " + Hex(node->GetText(), node->GetTextLength()); break;
        case XNode::kTypeBool: out += node->GetBool() ? "true" : "false"; break;
        case XNode::kTypeInteger: out += "integer " + std::to_string(node->GetInteger()); break;
        case XNode::kTypeReal:
            std::snprintf(number, sizeof(number), "real %.9g", node->GetReal());
            out += number;
            break;
        case XNode::kTypeDict: out += "dict"; break;
        case XNode::kTypeArray: out += "array"; break;
        default: out += "none"; break;
        }
        // Only the visible and locked bits are compared, so the dirty state left by editing or
        // parsing does not make two trees differ.
        out += " flags " + std::to_string(node->GetFlags() & (XNode::kFlagVisible | XNode::kFlagLocked)) + "\n";
        // Counts down from the child count; null slots, which arrays can hold, are skipped.
        for (std::uint32_t i = node->GetChildCount(); i-- > 0;)
            if (node->GetChild(i) != nullptr)
                pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return out;
}

// The writer hands back a heap buffer and its length. The buffer is released with std::free, and a
// null result becomes an empty string.
std::string WriteText(const XNode* node, int flags)
{
    std::size_t length = 0;
    char* text = node->WriteToNewBuffer(&length, flags);
    std::string out = text != nullptr ? std::string(text, length) : std::string();
    std::free(text);
    return out;
}

// A tree holding every value type, a long text, special characters in keys and strings, binary
// data and the visible and locked flags.
Tree EveryType()
{
    Tree root(new XNode());
    root->SetType(XNode::kTypeDict);
    root->CreatePath("Text")->SetString("a&b<c>d\"e'f");
    // 40000 characters followed by &tail, so an escape comes after a long run; the plistlib test
    // expects length 40005.
    root->CreatePath("Long")->SetString(std::string(40000, 'x').append("&tail").c_str());
    root->CreatePath("Yes")->SetBool(true);
    root->CreatePath("No")->SetBool(false);
    // -2147483647 - 1 forms INT32_MIN, since the literal 2147483648 does not fit in int.
    root->CreatePath("Negative")->SetInteger(-2147483647 - 1);
    root->CreatePath("Positive")->SetInteger(2147483647);
    root->CreatePath("Real")->SetReal(-2.5);
    // Bytes that text cannot carry raw: a NUL, 0x7F, 0xFF, markup characters and the ]]> sequence.
    const char bytes[] = {'<', '&', 0, 1, '\x7f', '\xff', ']', ']', '>'};
    root->CreatePath("Bytes")->SetData(bytes, sizeof(bytes));
    root->CreatePath("EmptyText")->SetString("");
    root->CreatePath("EmptyDict")->SetType(XNode::kTypeDict);
    root->CreatePath("EmptyArray")->SetType(XNode::kTypeArray);
    XNode* list = root->CreatePath("List");
    list->SetType(XNode::kTypeArray);
    list->AddChild(XNode::NewString("one"));
    list->AddChild(XNode::NewInteger(2));
    XNode* inner = new XNode();
    inner->SetType(XNode::kTypeDict);
    // The inner dict is attached before its path is made. Deep.Deeper makes Deep a dict holding
    // Deeper, as the plistlib output {'Deep': {'Deeper': 'bottom'}} shows.
    list->AddChild(inner);
    inner->CreatePath("Deep.Deeper")->SetString("bottom");
    XNode* flagged = root->CreatePath("Flagged");
    flagged->SetString("shown");
    flagged->SetFlag(XNode::kFlagVisible, true);
    flagged->SetFlag(XNode::kFlagLocked, true);
    root->CreatePath("Tom & Jerry <1>")->SetInteger(7);
    // A 20000-character key, which the plistlib test reads back by name.
    root->CreatePath(std::string(20000, 'k').c_str())->SetInteger(8);
    return root;
}

TEST(XNodeFile, EveryValueTypeSurvivesAFileRoundTrip)
{
    QZTest::FixtureDir dir;
    Tree tree = EveryType();
    const std::string path = dir / "every.plist";
    // WriteToFile returns 0 on success and an errno value otherwise, for example ENOENT for a
    // missing folder.
    ASSERT_EQ(0, tree->WriteToFile(path.c_str(), 0));
    Tree back(XNode::LoadFile(path.c_str(), nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(Describe(tree.get()), Describe(back.get()));
    // Parsing leaves every node clean.
    XNode::Iterator walk(back.get());
    for (XNode* node = walk.Next(); node != nullptr; node = walk.Next())
        EXPECT_FALSE(node->IsDirty());
}

TEST(XNodeFile, WritesTheSettingsLayoutByteForByte)
{
    QZTest::FixtureDir dir;
    // Length 0 with a NUL-terminated text. The new dict 1_0_0 is appended after Application, which
    // is why it is written second.
    Tree root(XNode::Parse("<dict><key>Application</key><string></string></dict>", 0, nullptr, nullptr));
    ASSERT_TRUE(root);
    root->CreatePath("1_0_0.CurrentSkinIndex")->SetInteger(0);
    ASSERT_EQ(0, root->WriteToFile((dir / "s.plist").c_str(), 0));
    // Pins the whole layout: XML declaration, DOCTYPE, plist wrapper, one tab per depth, key and
    // value on one line, and a dict's children between its opening tag and a closing tag at the
    // parent's indent.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Application</key><string></string>\n"
              "\t<key>1_0_0</key><dict>\n"
              "\t\t<key>CurrentSkinIndex</key><integer>0</integer>\n"
              "\t</dict>\n"
              "</dict>\n"
              "</plist>\n",
              dir.ReadFile("s.plist"));
}

TEST(XNodeWrite, ElementForms)
{
    // Reals are written with six decimals, so 1e-7 becomes 0.000000. Hex and octal integers come
    // back in decimal (0x10 is 16, 010 is 8). A key with no value leaves its tab before the
    // closing tag. An unknown element such as date drops its key with it. Attribute values are
    // written in lower case.
    struct Case
    {
        const char* name;
        std::string input;
        int flags;
        std::string expected;
    } cases[] = {
        {"real with six decimals", "<dict><key>r</key><real>0.0000001</real></dict>", 0,
         "<dict>\n\t<key>r</key><real>0.000000</real>\n</dict>\n"},
        {"hex and octal integers written decimal", "<array><integer>0x10</integer><integer>010</integer></array>", 0,
         "<array>\n\t<integer>16</integer>\n\t<integer>8</integer>\n</array>\n"},
        {"five entities", "<array><string>&amp;&lt;&gt;&quot;&apos;</string></array>", 0,
         "<array>\n\t<string>&amp;&lt;&gt;&quot;&apos;</string>\n</array>\n"},
        {"empty dict on one line", "<dict><key>e</key><dict></dict></dict>", 0, "<dict>\n\t<key>e</key><dict/>\n</dict>\n"},
        {"key without value leaves indentation", "<dict><key>a</key><integer>1</integer><key>lone</key></dict>", 0,
         "<dict>\n\t<key>a</key><integer>1</integer>\n\t</dict>\n"},
        {"visible and locked attributes", "<dict><key>v</key><true visible=\"TRUE\" locked=\"true\"/></dict>", 0,
         "<dict>\n\t<key>v</key><true visible=\"true\" locked=\"true\"/>\n</dict>\n"},
        {"unknown element drops its pair", "<dict><key>d</key><date>2020</date><key>k</key><false/></dict>", 0,
         "<dict>\n\t<key>k</key><false/>\n</dict>\n"},
        {"data as base64", "<dict><key>d</key><data>AAE8Jg==</data></dict>", 0,
         "<dict>\n\t<key>d</key><data>AAE8Jg==</data>\n</dict>\n"},
    };
    // With flags 0 the writer gives the value alone, without the declaration and plist wrapper
    // that WriteToFile adds.
    for (const Case& c : cases) {
        Tree tree = ParseText(c.input);
        ASSERT_TRUE(tree) << c.name;
        EXPECT_EQ(c.expected, WriteText(tree.get(), c.flags)) << c.name;
    }
}

TEST(XNodeWrite, StateAttributesAndVolatileNodes)
{
    Tree root = ParseText("<dict><key>a</key><integer>1</integer></dict>");
    ASSERT_TRUE(root);
    // Changing a from 1 to 2 marks it and the root dirty. kWriteStateAttributes makes the writer
    // show this, and the volatile mark, as attributes.
    root->FindPath("a", XNode::kPathFind)->SetInteger(2);
    root->CreateVolatilePath("temp")->SetInteger(3);
    EXPECT_EQ("<dict dirty=\"true\">\n\t<key>a</key><integer dirty=\"true\">2</integer>\n"
              "\t<key>temp</key><integer volatile=\"true\">3</integer>\n</dict>\n",
              WriteText(root.get(), XNode::kWriteStateAttributes));

    // Files leave volatile nodes out; a dict holding only volatile ones is written empty.
    Tree only = ParseText("<dict><key>x</key><dict/></dict>");
    // FindPath with kPathFind returns the existing x; its only child is volatile.
    only->FindPath("x", XNode::kPathFind)->CreateVolatilePath("v")->SetInteger(1);
    QZTest::FixtureDir dir;
    ASSERT_EQ(0, only->WriteToFile((dir / "v.plist").c_str(), 0));
    const std::string file = dir.ReadFile("v.plist");
    EXPECT_NE(std::string::npos, file.find("\t<key>x</key><dict/>\n"));
}

TEST(XNodeRead, DocumentsAndKeys)
{
    Tree initial = ParseText("<dict><key>Application</key><string>Factory</string></dict>");
    ASSERT_TRUE(initial);
    EXPECT_EQ(XNode::kTypeDict, initial->GetType());
    ASSERT_EQ(1u, initial->GetChildCount());
    // Lookup by key ignores case, while the stored key keeps its original spelling.
    EXPECT_STREQ("Factory", initial->FindChild("APPLICATION")->GetText());
    EXPECT_STREQ("Application", initial->GetChild(0)->GetKey()); // the key keeps its letters

    // Keys and texts arrive in pieces (entities, line breaks): all pieces are kept.
    Tree pieces = ParseText("<dict><key>Tom &amp; Jerry\nagain</key><string>a\n&lt;b&gt;\nc</string></dict>");
    ASSERT_TRUE(pieces);
    EXPECT_STREQ("Tom & Jerry\nagain", pieces->GetChild(0)->GetKey());
    EXPECT_STREQ("a\n<b>\nc", pieces->GetChild(0)->GetText());
    // Numbers with surrounding white space still read whole.
    Tree number = ParseText("<array><integer>\n  42\n</integer><real> 1.5 </real></array>");
    ASSERT_TRUE(number);
    EXPECT_EQ(42, number->GetChild(0)->GetInteger());
    EXPECT_FLOAT_EQ(1.5f, number->GetChild(1)->GetReal());
    // Data that is not base64 (files of earlier builds) keeps its text.
    Tree raw = ParseText("<array><data>hello world!</data></array>");
    ASSERT_TRUE(raw);
    EXPECT_EQ("hello world!", std::string(raw->GetChild(0)->GetText(), raw->GetChild(0)->GetTextLength()));
}

TEST(XNodeRead, DamagedInputIsRefusedWithOneErrorLine)
{
    // Each input must fail: nothing, white space, an unclosed root, crossed tags, two roots, two
    // dicts in one plist, an unknown entity, a NUL (14 bytes are given so it stays), a UTF-16 byte
    // order mark, and entities nested to expand to 7 × 10 × 9 × 9 × 9 × 8 × 8 × 10 = 32,659,200
    // characters.
    const std::vector<std::string> damaged = {
        "",
        "   ",
        "<dict><key>a</key><string>b</string>",
        "<dict><key>a</key><string>b</dict></string>",
        "<dict></dict><dict></dict>",
        "<plist><dict/><dict/></plist>",
        "<dict><key>a&bogus;</key></dict>",
        std::string("<dict>\0</dict>", 14),
        "\xff\xfe<\x00d\x00",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><array><string>&g;&g;&g;&g;&g;&g;&g;</string></array>",
    };
    // Standard error must start with the name given to Parse, and the error node must become a
    // string beginning XML Load Error. A tree returned anyway is released so the loop can go on.
    for (const std::string& text : damaged) {
        QZTest::StderrCapture capture;
        XNode error;
        XNode* tree = XNode::Parse(text.data(), text.size(), "broken.plist", &error);
        const std::string printed = capture.Stop();
        EXPECT_EQ(nullptr, tree) << text;
        if (tree != nullptr) {
            tree->Destroy();
            delete tree;
        }
        EXPECT_EQ(0u, printed.rfind("broken.plist:", 0)) << printed;
        EXPECT_EQ(XNode::kTypeString, error.GetType());
        EXPECT_EQ(0, std::strncmp(error.GetText(), "XML Load Error \"", 16)) << error.GetText();
    }
}

// Wraps levels nested dicts, each under key k, around an integer inside a plist element; levels 0
// gives just the integer.
std::string Nested(int levels)
{
    std::string text = "<plist>";
    for (int i = 0; i < levels; ++i)
        text += "<dict><key>k</key>";
    text += "<integer>1</integer>";
    for (int i = 0; i < levels; ++i)
        text += "</dict>";
    return text + "</plist>";
}

TEST(XNodeRead, NestingIsLimitedToTheDepthTheWriterWrites)
{
    // 63 dicts put the integer at depth 63, the deepest node the reader and writer keep.
    Tree deepest = ParseText(Nested(XNode::kMaxDepth - 1));
    ASSERT_TRUE(deepest);
    QZTest::FixtureDir dir;
    ASSERT_EQ(0, deepest->WriteToFile((dir / "deep.plist").c_str(), 0));
    Tree back(XNode::LoadFile((dir / "deep.plist").c_str(), nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(Describe(deepest.get()), Describe(back.get()));

    // kMaxDepth dicts put the integer one level past the limit. 100000 checks that much deeper
    // text is refused the same way.
    for (int levels : {XNode::kMaxDepth, 100000}) {
        QZTest::StderrCapture capture;
        EXPECT_EQ(nullptr, XNode::Parse(Nested(levels).c_str(), 0, "deep", nullptr)) << levels;
        EXPECT_NE(std::string::npos, capture.Stop().find("nesting too deep"));
    }

    // A tree built deeper than that is not written, and the file keeps its old content.
    Tree tooDeep(new XNode());
    tooDeep->SetType(XNode::kTypeDict);
    std::string path = "k";
    // The first segment plus kMaxDepth - 1 more make kMaxDepth segments, which puts the integer at
    // depth kMaxDepth, one past what may be written.
    for (int i = 1; i < XNode::kMaxDepth; ++i)
        path += ".k";
    tooDeep->CreatePath(path.c_str())->SetInteger(1);
    dir.WriteFile("old.plist", "old");
    // The refused write must leave old.plist as it was.
    EXPECT_EQ(XNode::kErrorTooDeep, tooDeep->WriteToFile((dir / "old.plist").c_str(), 0));
    EXPECT_EQ("old", dir.ReadFile("old.plist"));
}

TEST(XNodeTree, PathsCreateDictsArraysAndFind)
{
    Tree root(new XNode());
    root->SetType(XNode::kTypeDict);
    // A [n] segment makes an array and fills it up to index n, here three dicts; the last segment
    // c is created with no type.
    XNode* c = root->CreatePath("a.b[2].c");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(XNode::kTypeNone, c->GetType());
    XNode* b = root->FindPath("A.B", XNode::kPathFind);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(XNode::kTypeArray, b->GetType());
    ASSERT_EQ(3u, b->GetChildCount());
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(XNode::kTypeDict, b->GetChild(i)->GetType());
    EXPECT_EQ(c, b->GetChild(2)->FindChild("c"));
    EXPECT_EQ(c, root->FindPath("a.b[2].c", XNode::kPathFind));
    EXPECT_EQ(nullptr, root->FindPath("a.b[3]", XNode::kPathFind));
    // Path lookups ignore case, an index past the end finds nothing, and an empty path gives the
    // node itself.
    EXPECT_EQ(root.get(), root->FindPath("", XNode::kPathFind));

    // Detaching removes the node from its parent.
    EXPECT_EQ(nullptr, root->FindPath("a.b[2].c", XNode::kPathDetach));
    EXPECT_EQ(nullptr, root->FindPath("a.b[2].c", XNode::kPathFind));
    EXPECT_EQ(0u, b->GetChild(2)->GetChildCount());
}

TEST(XNodeTree, ChildrenAreCountedAndReleased)
{
    XNodeHolder holder;
    holder.Create(XNode::kTypeArray);
    XNode* shared = XNode::NewString("shared");
    holder->AddChild(shared);
    holder->AddChild(XNode::NewInteger(1));
    XNodeHolder second(shared); // a holder keeps the node alive beyond its parent
    // Reference counts include the parent link: with the second holder the shared node has 2, and
    // removing it from the array leaves 1 and no parent.
    EXPECT_EQ(2, shared->GetRefCount());
    holder->RemoveChild(shared);
    EXPECT_EQ(1, shared->GetRefCount());
    EXPECT_EQ(0, shared->GetParentCount());
    // Inserting at 0 moves the integer to index 1. Inserting at 4 grows the array to five, leaving
    // empty slots 2 and 3 that read as nullptr until set.
    holder->InsertChildAt(0, XNode::NewBool(true));
    holder->InsertChildAt(4, XNode::NewReal(1.0));
    ASSERT_EQ(5u, holder->GetChildCount());
    EXPECT_EQ(nullptr, holder->GetChild(2));
    holder->SetChildAt(2, XNode::NewString("filled"));
    EXPECT_STREQ("filled", holder->GetChild(2)->GetText());
    // Shrinking to one keeps only the bool at index 0.
    holder->SetArraySize(1);
    EXPECT_EQ(1u, holder->GetChildCount());
    EXPECT_TRUE(holder->GetChild(0)->GetBool());

    // The iterator also visits the node it starts from, so the array and its bool count 2.
    XNode::Iterator walk(holder.Get());
    int visited = 0;
    for (XNode* node = walk.Next(); node != nullptr; node = walk.Next())
        ++visited;
    EXPECT_EQ(2, visited);
    std::uint32_t nodes = 0;
    // GetMemorySize also reports the number of nodes through its pointer.
    EXPECT_EQ(64u, holder->GetMemorySize(&nodes));
    EXPECT_EQ(2u, nodes);
}

TEST(XNodeTree, CloneMergeAndReplace)
{
    Tree tree = EveryType();
    tree->CreateVolatilePath("Temp")->SetInteger(1);
    // Clone(false) leaves the volatile Temp out. Temp is then detached from the original too,
    // since Describe would list it; detaching it from the copy finds nothing.
    Tree copy(tree->Clone(false));
    EXPECT_EQ(nullptr, copy->FindChild("Temp"));
    copy->FindPath("Temp", XNode::kPathDetach);
    tree->FindPath("Temp", XNode::kPathDetach);
    EXPECT_EQ(Describe(tree.get()), Describe(copy.get()));
    // A copy made with CloneByText must also equal the original.
    Tree byText(tree->CloneByText());
    ASSERT_TRUE(byText);
    EXPECT_EQ(Describe(tree.get()), Describe(byText.get()));

    Tree base = ParseText("<dict><key>a</key><dict><key>x</key><integer>1</integer></dict>"
                          "<key>b</key><string>old</string></dict>");
    Tree other = ParseText("<dict><key>a</key><dict><key>y</key><integer>2</integer></dict>"
                           "<key>b</key><string>new</string><key>c</key><true/></dict>");
    // Merge recurses into dicts both trees hold (a keeps x and gains y), replaces other values (b
    // becomes new) and adds missing keys (c).
    base->Merge(other.get());
    EXPECT_EQ(1, base->FindPath("a.x", 0)->GetInteger());
    EXPECT_EQ(2, base->FindPath("a.y", 0)->GetInteger());
    EXPECT_STREQ("new", base->FindPath("b", 0)->GetText());
    EXPECT_TRUE(base->FindPath("c", 0)->GetBool());
    // The merged children are shared with the other tree.
    EXPECT_EQ(2, other->FindChild("b")->GetParentCount());
}

TEST(XNodeTree, ValuesAndDirtyFlags)
{
    Tree root = ParseText("<dict><key>g</key><dict><key>v</key><integer>5</integer></dict></dict>");
    // Setting an equal value changes nothing. A new value marks the node and each ancestor dirty,
    // and SetDirty(false) on the root clears the flag all the way down.
    XNode* v = root->FindPath("g.v", 0);
    v->SetInteger(5);
    EXPECT_FALSE(root->IsDirty()); // same value: nothing changed
    v->SetInteger(6);
    EXPECT_TRUE(v->IsDirty());
    EXPECT_TRUE(root->FindChild("g")->IsDirty());
    EXPECT_TRUE(root->IsDirty());
    root->SetDirty(false);
    EXPECT_FALSE(v->IsDirty());

    struct Case
    {
        std::uint32_t type;
        const char* text;
        std::string expected;
    } cases[] = {
        {XNode::kTypeBool, "TRUEish", "true"},   {XNode::kTypeBool, "tru", "false"},
        {XNode::kTypeInteger, "-0x1F", "-31"},   {XNode::kTypeInteger, "017", "15"},
        {XNode::kTypeReal, "2.75", "2.75"},      {XNode::kTypeData, "raw", "raw"},
    };
    // AppendText parses by the node's type. A bool reads true from TRUEish but false from tru.
    // Integers take a sign, 0x for hex and a leading 0 for octal (017 is 15), and data keeps the
    // text. The real check keeps four characters of std::to_string, so 2.750000 becomes 2.75.
    for (const Case& c : cases) {
        XNode node;
        node.SetType(c.type);
        node.AppendText(c.text);
        std::string got = c.type == XNode::kTypeBool      ? (node.GetBool() ? "true" : "false")
                          : c.type == XNode::kTypeInteger ? std::to_string(node.GetInteger())
                          : c.type == XNode::kTypeReal    ? std::to_string(node.GetReal()).substr(0, 4)
                                                          : std::string(node.GetText(), node.GetTextLength());
        EXPECT_EQ(c.expected, got) << c.text;
    }
    // HashKey ignores letter case, in line with the case-insensitive lookups.
    EXPECT_EQ(XNode::HashKey("AbC", 3), XNode::HashKey("aBc", 3));
}

// --- saving through the file steps -------------------------------------------------------------

int gFailStep = -1; // which step fails: 0 create, 1 flush, 2 sync, 3 close, 4 rename
// Error returned by the sync and close steps when either is chosen to fail.
int gStepErrno = EIO;

int FailingCreate(const char* path, std::string& temp, std::FILE** file)
{
    return gFailStep == 0 ? ENOSPC : XNodeDefaultFileSteps().createTemp(path, temp, file);
}
int FailingFlush(std::FILE* file)
{
    return gFailStep == 1 ? ENOSPC : XNodeDefaultFileSteps().flush(file);
}
int FailingSync(std::FILE* file)
{
    return gFailStep == 2 ? gStepErrno : XNodeDefaultFileSteps().sync(file);
}
int FailingClose(std::FILE* file)
{
    // The real close runs in every case, so the file is closed even when a failure is reported.
    const int result = XNodeDefaultFileSteps().close(file);
    return gFailStep == 3 ? gStepErrno : result;
}
int FailingRename(const char* from, const char* to)
{
    return gFailStep == 4 ? EXDEV : XNodeDefaultFileSteps().rename(from, to);
}

// Lists a folder's entries without . and .., to show that no temporary file was left behind.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

TEST(XNodeFile, AnInterruptedSaveLeavesTheOldFileWhole)
{
    QZTest::FixtureDir dir;
    Tree oldTree = ParseText("<dict><key>v</key><integer>1</integer></dict>");
    const std::string path = dir / "settings.plist";
    ASSERT_EQ(0, oldTree->WriteToFile(path.c_str(), 0));
    const std::string oldBytes = dir.ReadFile("settings.plist");
    Tree newTree = EveryType();

    // Each replacement step fails only when gFailStep selects it; otherwise it calls the default
    // step.
    static const XNodeFileSteps failing = {FailingCreate, FailingFlush, FailingSync, FailingClose, FailingRename};
    XNodeSetFileSteps(&failing);
    // For each failing step, the save must report an error, keep the old bytes and leave only
    // settings.plist in the folder.
    for (int step = 0; step <= 4; ++step) {
        gFailStep = step;
        EXPECT_NE(0, newTree->WriteToFile(path.c_str(), 0)) << step;
        EXPECT_EQ(oldBytes, dir.ReadFile("settings.plist")) << step;
        EXPECT_EQ(std::vector<std::string>{"settings.plist"}, Entries(dir.Path())) << step;
    }
    // With no step failing, the same save must succeed and the reloaded tree must equal the new
    // one.
    gFailStep = -1;
    EXPECT_EQ(0, newTree->WriteToFile(path.c_str(), 0));
    XNodeSetFileSteps(nullptr);
    Tree back(XNode::LoadFile(path.c_str(), nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(Describe(newTree.get()), Describe(back.get()));
    EXPECT_EQ(std::vector<std::string>{"settings.plist"}, Entries(dir.Path()));
}

TEST(XNodeFile, WriteErrorsAreReported)
{
    Tree tree = EveryType();
    // A folder that does not exist: no file can be made.
    QZTest::FixtureDir dir;
    EXPECT_EQ(ENOENT, tree->WriteToFile((dir / "missing/s.plist").c_str(), 0));
    // A full device: the writes themselves fail.
    if (access("/dev/full", W_OK) == 0) {
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(nullptr, full);
        std::setvbuf(full, nullptr, _IONBF, 0);
        XNode::OutputFile output(full);
        EXPECT_EQ(ENOSPC, tree->Write(output, XNode::kWriteFraming));
        std::fclose(full);
    }
    // A fixed buffer keeps what fits and its terminating NUL.
    char small[8];
    // Eight bytes hold the seven characters of <dict>\n and the NUL.
    tree->WriteToBuffer(small, sizeof(small), 0);
    EXPECT_STREQ("<dict>\n", small);
}

// --- the independent property-list tool ---------------------------------------------------------

std::string RunPython(const std::string& script, const std::string& path)
{
    // Script and path are each wrapped in single quotes for the shell, so neither may contain one.
    // Standard error is merged, so a Python error shows up in the returned text.
    const std::string command = "python3 -c '" + script + "' '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    std::string out;
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof(block), pipe)) > 0)
        out.append(block, count);
    pclose(pipe);
    return out;
}

TEST(XNodeInterop, FilesWrittenHereReadWithPlistlib)
{
    QZTest::FixtureDir dir;
    Tree tree = EveryType();
    const std::string path = dir / "ours.plist";
    ASSERT_EQ(0, tree->WriteToFile(path.c_str(), 0));
    // Prints every value on one line: repr shows the quotes, 40005 is the 40000 x's plus &tail,
    // and the bytes come back as 3c2600017fff5d5d3e.
    const std::string script =
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],\"rb\"))\n"
        "print(repr(d[\"Text\"]),len(d[\"Long\"]),d[\"Long\"][-5:],d[\"Yes\"],d[\"No\"],d[\"Negative\"],"
        "d[\"Positive\"],d[\"Real\"],d[\"Bytes\"].hex(),repr(d[\"EmptyText\"]),d[\"EmptyDict\"],d[\"EmptyArray\"],"
        "d[\"List\"],d[\"Flagged\"],d[\"Tom & Jerry <1>\"],d[\"k\"*20000])\n";
    EXPECT_EQ("'a&b<c>d\"e\\'f' 40005 &tail True False -2147483648 2147483647 -2.5 3c2600017fff5d5d3e '' {} [] "
              "['one', 2, {'Deep': {'Deeper': 'bottom'}}] shown 7 8\n",
              RunPython(script, path));
}

// Integers another tool wrote beyond 32 bits are kept exactly through a load, a change of another
// value and a save; the 32-bit getter saturates them.
TEST(XNodeInterop, IntegersBeyond32BitsSurviveALoadChangeSave)
{
    QZTest::FixtureDir dir;
    const std::string path = dir / "wide.plist";
    // Empty output means plistlib wrote the file without error.
    ASSERT_EQ("", RunPython("import plistlib,sys\n"
                            "d={\"Big\":2**40+7,\"Low\":-(2**62),\"Max\":2**63-1,\"Small\":5}\n"
                            "plistlib.dump(d,open(sys.argv[1],\"wb\"),sort_keys=False)\n",
                            path));
    Tree tree(XNode::LoadFile(path.c_str(), nullptr));
    ASSERT_TRUE(tree);
    // 2^40 + 7 = 1099511627783 is kept in 64 bits, while the 32-bit getter clamps it to INT32_MAX
    // and -(2^62) to INT32_MIN.
    EXPECT_EQ((std::int64_t{1} << 40) + 7, tree->FindPath("Big", 0)->GetInteger64());
    EXPECT_EQ(INT32_MAX, tree->FindPath("Big", 0)->GetInteger());
    EXPECT_EQ(INT32_MIN, tree->FindPath("Low", 0)->GetInteger());
    // Only Small changes, so the save must write the wide values back unchanged.
    tree->FindPath("Small", 0)->SetInteger(6);
    ASSERT_EQ(0, tree->WriteToFile(path.c_str(), 0));
    EXPECT_EQ("1099511627783 -4611686018427387904 9223372036854775807 6\n",
              RunPython("import plistlib,sys\n"
                        "d=plistlib.load(open(sys.argv[1],\"rb\"))\n"
                        "print(d[\"Big\"],d[\"Low\"],d[\"Max\"],d[\"Small\"])\n",
                        path));
}

// Other tools write integers up to 2^64 - 1: such a value reads as the largest signed one and is
// written back exactly until it is set; a text beyond that range saturates.
TEST(XNodeInterop, IntegersAboveTheSignedRangeSurviveASave)
{
    QZTest::FixtureDir dir;
    const std::string path = dir / "unsigned.plist";
    ASSERT_EQ("", RunPython("import plistlib,sys\n"
                            "d={\"Top\":2**64-1,\"Above\":2**63,\"Set\":2**63+5,\"Max\":2**63-1}\n"
                            "plistlib.dump(d,open(sys.argv[1],\"wb\"),sort_keys=False)\n",
                            path));
    Tree tree(XNode::LoadFile(path.c_str(), nullptr));
    ASSERT_TRUE(tree);
    // 2^64 - 1 reads as INT64_MAX and 2^63 is clamped by the 32-bit getter; 2^63 - 1 fits the
    // signed range, so it is not marked unsigned.
    EXPECT_EQ(INT64_MAX, tree->FindPath("Top", 0)->GetInteger64());
    EXPECT_EQ(INT32_MAX, tree->FindPath("Above", 0)->GetInteger());
    EXPECT_FALSE(tree->FindPath("Max", 0)->IsUnsignedInteger());
    // Setting Set to -3 replaces its unsigned value. Clone(true) must carry the other unsigned
    // values, so that the copy writes them back exactly.
    tree->FindPath("Set", 0)->SetInteger(-3);
    Tree copy(tree->Clone(true));
    ASSERT_TRUE(copy);
    ASSERT_EQ(0, copy->WriteToFile(path.c_str(), 0));
    EXPECT_EQ("18446744073709551615 9223372036854775808 -3 9223372036854775807\n",
              RunPython("import plistlib,sys\n"
                        "d=plistlib.load(open(sys.argv[1],\"rb\"))\n"
                        "print(d[\"Top\"],d[\"Above\"],d[\"Set\"],d[\"Max\"])\n",
                        path));

    // A decimal text beyond 2^64 saturates to INT64_MAX and is not marked unsigned.
    Tree beyond(XNode::Parse("<integer>99999999999999999999999</integer>", 0, nullptr, nullptr));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(INT64_MAX, beyond->GetInteger64());
    EXPECT_FALSE(beyond->IsUnsignedInteger());
}

// Keys and strings are written as XML allows: a carriage return as a character reference, bytes
// that are not UTF-8 and control characters as U+FFFD, so the file always reads back.
TEST(XNodeWrite, TextXmlCannotHoldIsReplacedAndTheFileReadsBack)
{
    // U+FFFD encoded in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // Each invalid byte gets its own U+FFFD: the overlong pair gives two, the surrogate and U+FFFE
    // three each, and the four-byte form past U+10FFFF four.
    struct Case
    {
        const char* name;
        std::string text;
        std::string readBack;
    } cases[] = {
        {"tab, line feed and multi-byte characters", "a\tb\nc \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\tb\nc \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"carriage return kept", "line\r\nnext\r", "line\r\nnext\r"},
        {"control characters", std::string("a\x01" "b\x1F") + '\0' + "c", "a" + replacement + "b" + replacement + replacement + "c"},
        {"byte that is not UTF-8", "x\xFFy", "x" + replacement + "y"},
        {"truncated sequence at the end", "x\xC3", "x" + replacement},
        {"overlong form", "\xC0\xAF", replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"non-character U+FFFE", "\xEF\xBF\xBE", replacement + replacement + replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // IsXmlText must be true exactly when the text reads back unchanged.
        EXPECT_EQ(c.text == c.readBack, XNode::IsXmlText(c.text.data(), c.text.size()));
        Tree tree(new XNode());
        tree->SetType(XNode::kTypeDict);
        XNode* value = tree->CreatePath("Value");
        value->SetType(XNode::kTypeString);
        value->AppendText(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        // The same text, prefixed with K, is also the key, so keys pass through the same
        // replacement.
        value->SetKey(("K" + c.text).data(), static_cast<std::uint32_t>(c.text.size() + 1));
        const std::string written = WriteText(tree.get(), XNode::kWriteFraming);
        Tree back = ParseText(written);
        ASSERT_TRUE(back) << written;
        ASSERT_EQ(1u, back->GetChildCount());
        const XNode* read = back->GetChild(0);
        EXPECT_EQ(c.readBack, std::string(read->GetText(), read->GetTextLength()));
        EXPECT_EQ("K" + c.readBack, std::string(read->GetKey(), read->GetKeyLength()));
    }
}

TEST(XNodeInterop, FilesWrittenByPlistlibReadHere)
{
    QZTest::FixtureDir dir;
    const std::string path = dir / "theirs.plist";
    const std::string script =
        "import plistlib,sys\n"
        "d={\"Text\":\"a&b<c>\\u00e9\",\"Long\":\"y\"*30000,\"Int\":-42,\"Real\":0.25,\"T\":True,\"F\":False,"
        "\"Bytes\":bytes([0,60,38,255]),\"List\":[\"x\",1,{\"k\":\"v\"}],\"Empty\":{},\"Key & <more>\":1}\n"
        "plistlib.dump(d,open(sys.argv[1],\"wb\"),sort_keys=False)\n";
    // Empty output means plistlib wrote the file without error.
    ASSERT_EQ("", RunPython(script, path));
    Tree tree(XNode::LoadFile(path.c_str(), nullptr));
    ASSERT_TRUE(tree);
    EXPECT_STREQ("a&b<c>\xc3\xa9", tree->FindPath("Text", 0)->GetText());
    EXPECT_EQ(30000u, tree->FindPath("Long", 0)->GetTextLength());
    EXPECT_EQ(-42, tree->FindPath("Int", 0)->GetInteger());
    EXPECT_FLOAT_EQ(0.25f, tree->FindPath("Real", 0)->GetReal());
    EXPECT_TRUE(tree->FindPath("T", 0)->GetBool());
    EXPECT_EQ(XNode::kTypeBool, tree->FindPath("F", 0)->GetType());
    EXPECT_FALSE(tree->FindPath("F", 0)->GetBool());
    const XNode* bytes = tree->FindPath("Bytes", 0);
    EXPECT_EQ("003c26ff", Hex(bytes->GetText(), bytes->GetTextLength()));
    // List[2].k combines an index and a key in one path.
    EXPECT_STREQ("v", tree->FindPath("List[2].k", 0)->GetText());
    EXPECT_EQ(XNode::kTypeDict, tree->FindPath("Empty", 0)->GetType());
    EXPECT_EQ(1, tree->FindChild("Key & <more>")->GetInteger());
}

} // namespace
