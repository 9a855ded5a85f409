/*
 * Tests the text form of published objects and the helpers built on it. ComponentToString writes a
 * component's published properties as indented "object Name: Class ... end" lines.
 * StringToComponent reads such text back into an existing component, or creates one of the named
 * class when given null. Small test classes publish every value kind (integer, boolean, enum, set,
 * float, 64-bit integer, string, nested object, string list and collection), so both directions
 * can be checked line for line. Later tests cover property paths over the same published
 * properties, and a flat reader that must match the general parser or decline.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "foundation/XClasses.h"
#include "foundation/XObjectText.h"
#include "foundation/XStringList.h"

namespace {

// The enum values double as bit positions in TOTSample::Modes, so mdAuto is bit 2.
enum TMode { mdOff, mdOn, mdAuto };
// One TEnumInfo serves both the Enum and the Set property; its names, in enum order, are what the
// writer prints and the reader matches.
const TEnumInfo ModeInfo{"TMode", {"mdOff", "mdOn", "mdAuto"}};

// Innermost published object; nested in TOTInner and then TOTSample, its one field is written as
// the two-level path "Obj.Ping.PingInterval".
class TOTPing : public TXObject {
    QB_DECLARE_CLASS(TOTPing)
public:
    int32_t PingInterval = 0;
    static void Publish(TPublisher<TOTPing>& p) { p.Integer("PingInterval", &TOTPing::PingInterval); }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOTPing, TXObject)

class TOTInner : public TXObject {
    QB_DECLARE_CLASS(TOTInner)
public:
    // The Ping object is created here and deleted in the destructor, so the Object property always
    // points at a live instance that the reader fills in place.
    TOTInner() : Ping(new TOTPing) {}
    ~TOTInner() override { delete Ping; }
    TOTPing* Ping;
    int32_t Update = 0;
    static void Publish(TPublisher<TOTInner>& p)
    {
        // Name is not declared in this class but is published here, so it appears in the text as
        // "Obj.Name".
        p.String("Name", &TOTInner::Name);
        p.Integer("Update", &TOTInner::Update);
        // A nested object is written as dotted sub-property lines on its owner's level, not as its
        // own block, as the expected "Obj.Ping.PingInterval = 7" shows.
        p.Object("Ping", &TOTInner::Ping);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOTInner, TXObject)

class TOTSample : public TXComponent {
    QB_DECLARE_CLASS(TOTSample)
public:
    // Items is given this component as its owner; Obj, Words and Items are all deleted in the
    // destructor.
    TOTSample() : Obj(new TOTInner), Words(new TStringList), Items(new TXStringCollection(this)) {}
    ~TOTSample() override
    {
        delete Obj;
        delete Words;
        delete Items;
    }
    int32_t Count = 0;
    bool Enabled = false;
    TMode Mode = mdOff;
    uint32_t Modes = 0;
    double When = 0;
    int64_t Big = 0;
    std::string Caption;
    TOTInner* Obj;
    TStringList* Words;
    TXStringCollection* Items;
    // Publication order fixes the order of the written lines, and the first test compares the
    // whole text, so reordering these calls changes the expected output.
    static void Publish(TPublisher<TOTSample>& p)
    {
        p.Integer("Count", &TOTSample::Count);
        p.Boolean("Enabled", &TOTSample::Enabled);
        p.Enum("Mode", &TOTSample::Mode, ModeInfo);
        p.Set("Modes", &TOTSample::Modes, ModeInfo);
        p.Float("When", &TOTSample::When);
        p.Int64("Big", &TOTSample::Big);
        p.String("Caption", &TOTSample::Caption);
        p.Object("Obj", &TOTSample::Obj);
        // The published name "WordList" differs from the field Words; the text uses the published
        // name, and the list's lines go under "WordList.Strings".
        p.Object("WordList", &TOTSample::Words);
        p.Object("Items", &TOTSample::Items);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOTSample, TXComponent)

std::string lines(std::initializer_list<const char*> ls)
{
    // Appends CRLF, the line end the writer uses, after each line, so {"a", "b"} gives
    // "a\r\nb\r\n" and an empty list gives "".
    std::string s;
    for (const char* l : ls) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// In the expected text, Big at 0 has no line, while Enabled = False and Obj.Update = 0 are
// written.
TEST(ObjectTextTest, WritesEveryValueFormExactly)
{
    TOTSample o;
    o.SetName("Sample");
    o.Count = -5;
    o.Mode = mdAuto;
    // Bit 0 for mdOff plus bit 2 for mdAuto gives 5, which is written as "[mdOff, mdAuto]".
    o.Modes = (1u << mdOff) | (1u << mdAuto);
    o.When = 39433.62724537037;
    // Control characters leave the quotes as #13#10, the apostrophe becomes #39, and the byte \xE9
    // stays inside the quotes unchanged.
    o.Caption = "one\r\ntwo it's \xE9";
    o.Obj->Name = "English";
    o.Obj->Ping->PingInterval = 7;
    o.Words->Add("alpha");
    // An empty entry is kept and written as ''.
    o.Words->Add("");
    o.Items->Add("first", "x");

    std::string text;
    ComponentToString(o, text);
    EXPECT_EQ(text, lines({
                        "object Sample: TOTSample",
                        "  Count = -5",
                        "  Enabled = False",
                        "  Mode = mdAuto",
                        "  Modes = [mdOff, mdAuto]",
                        "  When = 39433.62724537037",
                        "  Caption = 'one'#13#10'two it'#39's \xE9'",
                        "  Obj.Name = 'English'",
                        "  Obj.Update = 0",
                        "  Obj.Ping.PingInterval = 7",
                        "  WordList.Strings = (",
                        "    'alpha'",
                        "    '')",
                        "  Items = <",
                        "    item",
                        "      Name = 'first'",
                        "      s = 'x'",
                        "    end>",
                        "end",
                    }));

    // The target keeps the name "Other" although the text's header says "Sample"; the header name
    // is not applied.
    TOTSample back;
    back.SetName("Other");
    StringToComponent(text, &back);
    EXPECT_EQ(back.Name(), "Other");  // the object keeps its own name
    EXPECT_EQ(back.Count, -5);
    EXPECT_EQ(back.Mode, mdAuto);
    EXPECT_EQ(back.Modes, o.Modes);
    // Exact equality means the written digits bring the double back bit for bit.
    EXPECT_EQ(back.When, o.When);
    EXPECT_EQ(back.Caption, o.Caption);
    EXPECT_EQ(back.Obj->Name, "English");
    EXPECT_EQ(back.Obj->Ping->PingInterval, 7);
    ASSERT_EQ(back.Words->Count(), 2);
    EXPECT_EQ(back.Words->Get(0), "alpha");
    EXPECT_EQ(back.Words->Get(1), "");
    ASSERT_EQ(back.Items->Count(), 1);
    EXPECT_EQ(back.Items->Items(0)->Name, "first");
    EXPECT_EQ(back.Items->Items(0)->s, "x");
}

// A string longer than 64 characters starts on the next line, one level deeper, as 64-character
// quoted pieces joined by " +". Here 70 characters split as 64 + 6.
TEST(ObjectTextTest, LongStringsAreCutInto64CharacterLines)
{
    TOTSample o;
    o.Caption = std::string(70, 'a');
    std::string text;
    ComponentToString(o, text);
    EXPECT_NE(text.find("  Caption = \r\n    '" + std::string(64, 'a') + "' +\r\n    'aaaaaa'\r\n"), std::string::npos)
        << text;
    TOTSample back;
    StringToComponent(text, &back);
    EXPECT_EQ(back.Caption, o.Caption);

    // Exactly 64 characters stay on the line.
    o.Caption = std::string(64, 'b');
    ComponentToString(o, text);
    EXPECT_NE(text.find("  Caption = '" + std::string(64, 'b') + "'\r\n"), std::string::npos);
}

TEST(ObjectTextTest, BinaryBlocksSpanLinesAndRoundTrip)
{
    TXStoredStream s;
    std::string bytes;
    // Each i * 13 is truncated to a char; the first three bytes, 0, 13 and 26, give the "000D1A"
    // checked below.
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 13);
    s.BinStream().WriteString(bytes);
    s.Version = "0.0.0.0";
    std::string text;
    ComponentToString(s, text);
    // Compressed is written before Version.
    EXPECT_EQ(text.substr(0, 60), "object TXStoredStream\r\n  Compressed = False\r\n  Version = '0.");
    EXPECT_NE(text.find("  Data = {\r\n    000D1A"), std::string::npos) << text;
    // There are five lines besides the data (header, Compressed, Version, "Data = {" and "end").
    // The 100 bytes make 200 hex digits, cut 64 + 64 + 64 + 8 into four lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 + 4);  // 100 bytes = 4 hex lines

    TXStoredStream back;
    StringToComponent(text, &back);
    EXPECT_EQ(back.BinStream().DataString(), bytes);
    EXPECT_EQ(back.Version, "0.0.0.0");
}

// A block whose digits fit in 64 characters stays on the property's line; a longer one
// starts on a new line one level deeper, at most 64 digits a line.
TEST(ObjectTextTest, BinaryBlockLineForms)
{
    // Upper-case digits, high nibble first, the same form the writer produces.
    auto hexOf = [](const std::string& b) {
        static const char hex[] = "0123456789ABCDEF";
        std::string h;
        for (unsigned char c : b) {
            h += hex[c >> 4];
            h += hex[c & 15];
        }
        return h;
    };
    struct Case {
        size_t size;
        std::string (*expected)(const std::string& hex);
    };
    // The limit is 32 bytes (64 digits) on the property's line. At 33 bytes the 66 digits split 64
    // + 2 on new lines, and at 64 bytes they split 64 + 64.
    const Case cases[] = {
        {1, [](const std::string& h) { return "  Data = {" + h + "}\r\n"; }},
        {32, [](const std::string& h) { return "  Data = {" + h + "}\r\n"; }},
        {33, [](const std::string& h) { return "  Data = {\r\n    " + h.substr(0, 64) + "\r\n    " + h.substr(64) + "}\r\n"; }},
        {64, [](const std::string& h) { return "  Data = {\r\n    " + h.substr(0, 64) + "\r\n    " + h.substr(64) + "}\r\n"; }},
    };
    for (const Case& k : cases) {
        std::string bytes;
        for (size_t i = 0; i < k.size; ++i) bytes += static_cast<char>(0x41 + i * 7);
        TXStoredStream s;
        s.BinStream().WriteString(bytes);
        std::string text;
        ComponentToString(s, text);
        // With Version never set, no Version line appears, unlike the previous test.
        EXPECT_EQ(text, "object TXStoredStream\r\n  Compressed = False\r\n" + k.expected(hexOf(bytes)) + "end\r\n")
            << k.size;
        TXStoredStream back;
        StringToComponent(text, &back);
        EXPECT_EQ(back.BinStream().DataString(), bytes) << k.size;
    }
}

// Lines the reader cannot apply are skipped rather than failing the read. These are an unknown
// property, a string for an integer, an unknown enum name and a path through a missing sub-object.
// The foreign class name in the header is ignored too, and the well-formed lines around them still
// apply.
TEST(ObjectTextTest, ReaderIsTolerant)
{
    const std::string text = lines({
        "object X: TSomethingElse",
        "  Unknown = 12",
        "  Count = 'not a number'",
        "  Caption = 'it''s'",
        "  Mode = mdNoSuch",
        "  Obj.Missing.Deeper = 1",
        "  Enabled = True",
        "  Modes = []",
        "  When = 12",
        "  Big = 1234567890123",
        "end",
    });
    TOTSample o;
    o.Count = 3;
    StringToComponent(text, &o);
    // Count keeps the 3 set above because the quoted value was not applied.
    EXPECT_EQ(o.Count, 3);
    EXPECT_EQ(o.Caption, "it's");
    EXPECT_EQ(o.Mode, mdOff);
    EXPECT_TRUE(o.Enabled);
    // An integer literal is accepted for a float property.
    EXPECT_EQ(o.When, 12.0);
    EXPECT_EQ(o.Big, 1234567890123);
}

// The cases are empty text, a misspelled keyword, a missing end, an unclosed string, an odd count
// of hex digits and a character code above a byte. Each throws EObjectTextError, and nothing is
// applied: Count stays 0 even where "Count = 5" comes before the fault.
TEST(ObjectTextTest, MalformedTextIsRefusedWhole)
{
    const char* bad[] = {
        "",
        "objekt X: TOTSample\r\nend\r\n",
        "object X: TOTSample\r\n  Count = 5\r\n",               // no end
        "object X: TOTSample\r\n  Count = 5\r\n  Caption = 'open\r\nend\r\n",
        "object X: TOTSample\r\n  Data = {0A0}\r\nend\r\n",
        "object X: TOTSample\r\n  Caption = #999\r\nend\r\n",
    };
    for (const char* t : bad) {
        TOTSample o;
        EXPECT_THROW(StringToComponent(t, &o), EObjectTextError) << t;
        EXPECT_EQ(o.Count, 0);
    }
}

TEST(ObjectTextTest, FloatsUseAPointUnderAnyLocale)
{
    // Querying with null changes nothing. The returned buffer may be overwritten by the next
    // setlocale call, so it is copied into a string first.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // Tries a German, then a French locale, both with a comma as decimal separator; if neither is
    // installed, the write runs under the previous locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    TOTSample o;
    o.When = 0.5;
    std::string text;
    ComponentToString(o, text);
    // The locale is restored before the check, so a failed expectation cannot leave it changed for
    // later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("When = 0.5\r\n"), std::string::npos);
}

// Owned components are written as nested object blocks, one level deeper. Reading with a null
// target creates the root from the class name in the header and rebuilds its children.
TEST(ObjectTextTest, NewComponentOfTheNamedClassWithChildren)
{
    TOTSample parent;
    parent.SetName("Parent");
    auto* child = new TOTSample;
    child->SetName("Child");
    child->Count = 9;
    parent.InsertComponent(child);
    std::string text;
    ComponentToString(parent, text);
    EXPECT_NE(text.find("  object Child: TOTSample\r\n    Count = 9\r\n"), std::string::npos) << text;

    // With a null target, StringToComponent returns the new root; the test holds it in a
    // unique_ptr.
    std::unique_ptr<TComponent> made(StringToComponent(text, nullptr));
    auto* copy = dynamic_cast<TOTSample*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Parent");
    // Looking up "child" finds the component named "Child", so this lookup ignores case.
    auto* c = dynamic_cast<TOTSample*>(copy->FindComponent("child"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Count, 9);

    // A class name with no registration cannot be created and throws.
    EXPECT_THROW(StringToComponent("object X: TNoSuchClass\r\nend\r\n", nullptr), EObjectTextError);
}

TEST(ObjectTextTest, GetObjectTextValue)
{
    const std::string text = "object A: TXLgHeader\r\n  ObjClassName = 'TXLgProject'\r\n  Count = 5 \r\nend\r\n";
    // The value is the raw text right of "=" on the root's line, so string quotes are kept. The
    // name matches regardless of case.
    EXPECT_EQ(GetObjectTextValue(text, "objclassname"), "'TXLgProject'");
    // Trailing blanks are trimmed: "5 " gives "5"; an absent name gives "".
    EXPECT_EQ(GetObjectTextValue(text, "Count"), "5");
    EXPECT_EQ(GetObjectTextValue(text, "Missing"), "");
}

}  // namespace

#include "foundation/XPropPath.h"

namespace {

// Root for the path tests: a collection, a nested object and an integer, with an owned TPathRoot
// named Panel1 added in the test.
class TPathRoot : public TXComponent {
    QB_DECLARE_CLASS(TPathRoot)
public:
    TPathRoot() : Accounts(new TXStringCollection(this)), Font(new TOTInner) {}
    ~TPathRoot() override
    {
        delete Accounts;
        delete Font;
    }
    TXStringCollection* Accounts;
    TOTInner* Font;
    int32_t Width = 0;
    static void Publish(TPublisher<TPathRoot>& p)
    {
        p.Object("Accounts", &TPathRoot::Accounts);
        p.Object("Font", &TPathRoot::Font);
        p.Integer("Width", &TPathRoot::Width);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TPathRoot, TXComponent)

TEST(PropertyPathTest, Table)
{
    TPathRoot root;
    root.Accounts->Add("a0", "s0");
    root.Accounts->Add("a1", "s1");
    root.Font->Name = "Tahoma";
    root.Font->Ping->PingInterval = 3;
    auto* panel = new TPathRoot;
    panel->SetName("Panel1");
    panel->Width = 40;
    root.InsertComponent(panel);

    struct Case {
        const char* path;
        bool ok;
        const char* value;
    };
    // Paths join published names with '.', index a collection with [n] and reach an owned
    // component by "Name:". Every failing case expects an empty value.
    const Case cases[] = {
        {"Accounts[1].s", true, "s1"},
        {"Accounts[x].s", true, "s0"},      // a non-number counts as 0
        {"Accounts[].s", true, "s0"},
        {"Accounts[ 1].s", true, "s1"},     // a decimal number, blanks and sign allowed
        {"Accounts[+1].s", true, "s1"},
        {"Accounts[2].s", false, ""},       // out of range
        {"Width[0].s", false, ""},          // not a collection
        {"Font.Name", true, "Tahoma"},
        {"Font.Ping.PingInterval", true, "3"},
        {"Font.Missing.X", false, ""},
        {"Nothing", false, ""},
        {"Panel1:Width", true, "40"},
        {"Panel2:Width", false, ""},
        {"Accounts", false, ""},            // an object has no text form
    };
    for (const Case& k : cases) {
        // Seeded with "junk", so each case also shows the output is always overwritten, and set to
        // "" on failure.
        std::string v = "junk";
        EXPECT_EQ(GetPropertyPathValue(&root, k.path, v), k.ok) << k.path;
        EXPECT_EQ(v, k.value) << k.path;
    }
    EXPECT_TRUE(SetPropertyPathValue(&root, "Accounts[0].Name", "renamed"));
    EXPECT_EQ(root.Accounts->Items(0)->Name, "renamed");
    // Non-numeric text for an integer is refused, and so is a path through a missing object.
    EXPECT_FALSE(SetPropertyPathValue(&root, "Width", "wide"));
    EXPECT_FALSE(SetPropertyPathValue(&root, "Font.Missing.Name", "x"));

    // ResolvePropertyPath returns the object that holds the last segment and cuts the path down to
    // that segment.
    std::string path = "Font.Ping.PingInterval";
    EXPECT_EQ(ResolvePropertyPath(&root, path), root.Font->Ping);
    EXPECT_EQ(path, "PingInterval");
}

TEST(PropertyPathTest, PublishedNamesAndCopy)
{
    TOTSample a, b;
    TStringList names;
    // The list holds the inherited Tag first, then this class's non-object properties in
    // publication order; Obj, WordList and Items are left out.
    GetPublishedPropertyNames(a, names);
    std::vector<std::string> got;
    for (int i = 0; i < names.Count(); ++i) got.push_back(names.Get(i));
    EXPECT_EQ(got, (std::vector<std::string>{"Tag", "Count", "Enabled", "Mode", "Modes", "When", "Big", "Caption"}));
    a.Count = 4;
    a.Mode = mdOn;
    a.Caption = "c";
    // The unknown name does not stop CopyProperties; the known properties are still copied.
    names.Add("NoSuchProperty");
    // The destination comes first and the source second.
    CopyProperties(&b, &a, names);
    EXPECT_EQ(b.Count, 4);
    EXPECT_EQ(b.Mode, mdOn);
    EXPECT_EQ(b.Caption, "c");
}

}  // namespace

#include "foundation/XObjectTextParse.h"

namespace {

// Value and property trees compared in full, so a difference names its place.
std::string dumpValue(const TOTValue& v);
std::string dumpProps(const std::vector<TOTProperty>& props)
{
    std::string out;
    for (const TOTProperty& p : props)
        out += "[" + std::to_string(p.line) + "]" + p.name + "=" + dumpValue(p.value) + ";";
    return out;
}
std::string dumpValue(const TOTValue& v)
{
    // The kind, integer, float and string fields are printed for every value, even where that kind
    // leaves them unused, so a stale field left from an earlier parse shows up as a difference.
    std::string out = std::to_string(v.kind) + ":" + std::to_string(v.i) + ":" + std::to_string(v.f) + ":'" + v.s + "'";
    for (const std::string& n : v.names) out += "," + n;
    for (const TOTValue& e : v.list) out += "(" + dumpValue(e) + ")";
    for (const TOTItem& item : v.items) out += "<" + dumpProps(item.props) + ">";
    return out;
}
std::string dumpTree(const TOTObject& o)
{
    std::string out = o.name + ":" + o.className + "{" + dumpProps(o.props) + "}";
    for (const TOTObject& c : o.children) out += dumpTree(c);
    return out;
}

// The flat reader either declines a text or reads exactly what the general parser reads,
// also when its tree held another text before.
TEST(ObjectTextTest, FlatReaderReadsAsTheGeneralParserOrDeclines)
{
    const std::string item = "object TXObjectComponent\r\n"
                             "  ObjClassName = 'TqbMailLogItem'\r\n"
                             "  Obj.Account = 'home'\r\n"
                             "  Obj.LogDate = 46000.015\r\n"
                             "  Obj.MSender = 'Sender 5 <s5@example.org>'\r\n"
                             "  Obj.MBytes = 2005\r\n"
                             "  Obj.FilterAction = faSubjectContain\r\n"
                             "  Obj.AutoReply = False\r\n"
                             "end\r\n";
    struct Case {
        const char* what;
        std::string text;
        enum { Flat, GeneralOnly, Refused } reader;  // who reads it
    };
    // Flat texts are plain scalar properties that both readers accept. GeneralOnly texts are valid
    // but use syntax the flat reader declines: capitals in the keyword, a position index, sets,
    // binary, lists, collections or children. Refused texts fail both. The zero-byte case passes
    // its length of 24 so the embedded zero stays in the string.
    const std::vector<Case> cases = {
        {"a message log item", item, Case::Flat},
        {"named object, LF lines, tabs, blank lines", "object Form1: TForm\n\tLeft = -12\n\n  Caption = 'x'\nend\n",
         Case::Flat},
        {"quotes, codes and continued strings",
         "object A\r\n  S = 'it''s'#13#10'x' +\r\n    'more'#0 +\r\n    #255\r\n  E = ''\r\nend\r\n", Case::Flat},
        {"numbers of every form",
         "object A\r\n  H = $1F\r\n  N = -$10\r\n  F = 1.5E-3\r\n  P = +7\r\n  B = 99999999999999999999\r\nend\r\n",
         Case::Flat},
        {"dotted names and values", "object A\r\n  Obj.Ping.PingInterval = 7\r\n  V = a.b.c\r\nend", Case::Flat},
        {"end in capitals, text after end", "object A\r\n  X = 1\r\nEND\r\njunk (", Case::Flat},
        {"no properties", "object A\r\nend\r\n", Case::Flat},
        {"keyword in capitals", "Object A\r\n  X = 1\r\nend\r\n", Case::GeneralOnly},
        {"position index", "object A [2]\r\n  X = 1\r\nend\r\n", Case::GeneralOnly},
        {"set", "object A\r\n  S = [a, b]\r\nend\r\n", Case::GeneralOnly},
        {"binary", "object A\r\n  D = {0A0B}\r\nend\r\n", Case::GeneralOnly},
        {"string list", "object A\r\n  L.Strings = (\r\n    'x')\r\nend\r\n", Case::GeneralOnly},
        {"collection", "object A\r\n  C = <\r\n    item\r\n      N = 1\r\n    end>\r\nend\r\n", Case::GeneralOnly},
        {"child object", "object A\r\n  X = 1\r\n  object B: TB\r\n  end\r\nend\r\n", Case::GeneralOnly},
        {"inherited child", "object A\r\n  inherited B: TB\r\n  end\r\nend\r\n", Case::GeneralOnly},
        // Damaged texts: declined, and the general parser refuses them too.
        {"cut before end", item.substr(0, item.size() - 5), Case::Refused},
        {"cut inside a string", item.substr(0, 60), Case::Refused},
        {"missing equals sign", "object A\r\n  X 1\r\nend\r\n", Case::Refused},
        {"unterminated string", "object A\r\n  X = 'abc\r\nend\r\n", Case::Refused},
        {"character code above 255", "object A\r\n  X = #300\r\nend\r\n", Case::Refused},
        {"plus without a string", "object A\r\n  X = 'a' +\r\n  Y = 1\r\nend\r\n", Case::Refused},
        {"bad number", "object A\r\n  X = 1.2.3e\r\nend\r\n", Case::Refused},
        {"two values on a line", "object A\r\n  X = 1 2\r\nend\r\n", Case::Refused},
        {"no class", "object \r\nend\r\n", Case::Refused},
        {"empty", "", Case::Refused},
        {"a zero byte in a name", std::string("object A\r\n  X\0Y = 1\r\nend\r\n", 24), Case::Refused},
    };
    // One tree for all texts, as a loader keeps it; filled first with something of every kind.
    TOTObject reused;
    // The shared tree is pre-filled with a list, a set, a collection and more properties than any
    // case has, so anything a flat read fails to clear would show in dumpTree.
    std::string error;
    ASSERT_TRUE(ParseObjectText("object A\r\n  L = (1 2)\r\n  S = [x]\r\n  C = <\r\n item\r\n N = 1\r\n end>\r\n"
                                "  A = 1\r\n  B = 2\r\n  C = 3\r\n  D = 4\r\n  E = 5\r\n  F = 6\r\n  G = 7\r\n  H = 8\r\n"
                                "  I = 9\r\n  J = 10\r\nend\r\n",
                                reused, error))
        << error;
    // The second round runs every case on a tree last filled by the other cases' texts.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TOTObject general;
            const bool parsed = ParseObjectText(c.text, general, error);
            const bool flat = ParseFlatObjectText(c.text, reused);
            EXPECT_EQ(flat, c.reader == Case::Flat);
            EXPECT_EQ(parsed, c.reader != Case::Refused) << error;
            // Trees are compared only when both readers accept; after a decline the reused tree's
            // content is not checked.
            if (flat && parsed) {
                EXPECT_EQ(dumpTree(reused), dumpTree(general));
            }
        }
    }
}

}  // namespace
