/*
 * Checks the class registry and published properties. Two classes register with their parent,
 * publish properties, and are found and created by name. FindClass ignores case and returns null
 * for unknown names, while GetClass throws. Properties list base first, in Publish call order.
 * Each kind converts to and from text, and a rejected text leaves the value unchanged. Floats
 * round-trip through stored text exactly.
 */
#include <gtest/gtest.h>

#include "foundation/XClasses.h"
#include "foundation/XRtti.h"

namespace {

enum TColour { clRed, clGreen, clBlue };
// Value names in enum order. The Enum property and the Set property both use them for their text.
const TEnumInfo ColourInfo{"TColour", {"clRed", "clGreen", "clBlue"}};

class TRttiBase : public TXObject {
    QB_DECLARE_CLASS(TRttiBase)
public:
    int32_t Count = 0;
    std::string Title;
    static void Publish(TPublisher<TRttiBase>& p)
    {
        p.Integer("Count", &TRttiBase::Count);
        p.String("Title", &TRttiBase::Title);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TRttiBase, TXObject)

class TRttiChild : public TRttiBase {
    QB_DECLARE_CLASS(TRttiChild)
public:
    TColour Colour = clRed;
    uint32_t Colours = 0;
    double When = 0;
    bool On = false;
    static void Publish(TPublisher<TRttiChild>& p)
    {
        p.Enum("Colour", &TRttiChild::Colour, ColourInfo);
        p.Set("Colours", &TRttiChild::Colours, ColourInfo);
        p.Float("When", &TRttiChild::When);
        p.Boolean("On", &TRttiChild::On);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TRttiChild, TRttiBase)

TEST(RttiTest, RegistryCreatesByNameAndKnowsParents)
{
    // The name is matched without regard to case.
    const TClassInfo* c = FindClass("trtticHILD");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->InheritsFrom(TXObject::StaticClass()));
    EXPECT_FALSE(TXObject::StaticClass().InheritsFrom(*c));
    std::unique_ptr<TObject> made(c->Create());
    EXPECT_EQ(made->ClassName(), "TRttiChild");
    EXPECT_EQ(FindClass("NoSuchClass"), nullptr);
    EXPECT_THROW(GetClass("NoSuchClass"), EClassNotFound);
}

TEST(RttiTest, PropertiesInDeclarationOrderBaseFirst)
{
    std::vector<std::string> names;
    for (const TPropInfo* p : TRttiChild::StaticClass().Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Count", "Title", "Colour", "Colours", "When", "On"}));
    // Property lookup also ignores case, and a base class does not see properties its child
    // publishes.
    EXPECT_EQ(TRttiChild::StaticClass().FindProperty("colour")->Kind, TPropKind::Enumeration);
    EXPECT_EQ(TRttiBase::StaticClass().FindProperty("Colour"), nullptr);
}

TEST(RttiTest, TextRoundTripOfEveryKind)
{
    struct Case {
        const char* prop;
        const char* text;
        bool ok;
        const char* back;
    };
    // All cases run in order on one object, so "back" after a rejected text is the value the case
    // before left. "12x" leaves -12, and "[clPink]" leaves "[]". Enum text is read in any case but
    // written back as declared, so "CLBLUE" becomes "clBlue".
    const Case cases[] = {
        {"Count", "-12", true, "-12"},
        {"Count", "12x", false, "-12"},
        {"Title", "it's", true, "it's"},
        {"Colour", "CLBLUE", true, "clBlue"},
        {"Colour", "clPink", false, "clBlue"},
        {"Colours", "[clRed, clBlue]", true, "[clRed, clBlue]"},
        {"Colours", "[]", true, "[]"},
        {"Colours", "[clPink]", false, "[]"},
        {"When", "39433.62724537037", true, "39433.62724537037"},
        {"When", "1,5", false, "39433.62724537037"},
        {"On", "True", true, "True"},
        {"On", "false", true, "False"},
    };
    TRttiChild o;
    for (const Case& k : cases) {
        const TPropInfo* p = o.ClassType().FindProperty(k.prop);
        ASSERT_NE(p, nullptr) << k.prop;
        EXPECT_EQ(SetPropText(o, *p, k.text), k.ok) << k.prop << " " << k.text;
        std::string back;
        EXPECT_TRUE(GetPropText(o, *p, back));
        EXPECT_EQ(back, k.back) << k.prop << " " << k.text;
    }
}

TEST(RttiTest, FloatsRoundTripExactly)
{
    // The values include a tiny and a large exponent. Each must parse back to the identical
    // double, and the stored text never uses a comma.
    for (double v : {0.1, 1.0 / 3.0, 39433.62724537037, -2.5e-300, 1e20}) {
        double back = 0;
        ASSERT_TRUE(StoredTextToFloat(FloatToStoredText(v), back));
        EXPECT_EQ(back, v);
        EXPECT_EQ(FloatToStoredText(v).find(','), std::string::npos);
    }
}

}  // namespace
