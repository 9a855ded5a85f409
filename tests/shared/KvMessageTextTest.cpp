/*
 * Tests TKvMessageText, a message built from typed parts: plain text, file names kept as their raw
 * bytes, and text in the locale's encoding. Format fills a language format with arguments and
 * keeps each name as a part of its own. NamedMessageDialog hands the result to a plain dialog
 * scope as bytes, or to a named scope as parts.
 */
#include "shared/KvMessageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/KvMessageBox.h"
#include "shared/KvXLang.h"

namespace {

using TPart = TKvMessageText::TPart;
constexpr TKvMessageText::TKind kText = TKvMessageText::TKind::Text;
constexpr TKvMessageText::TKind kName = TKvMessageText::TKind::FileName;
constexpr TKvMessageText::TKind kLocale = TKvMessageText::TKind::LocaleText;
const std::string kRussianReason = "\xd0\xad\xd1\x82\xd0\xbe \xd0\xba\xd0\xb0\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbe\xd0\xb3";

// A path with non-ASCII UTF-8 characters, so any change to a name's bytes on the way would break
// the match.
const std::string kCyrillic = "/home/u/Caf\xc3\xa9 \xc3\x9c \xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0";  // UTF-8

}  // namespace

// A format of the language is filled with texts and names; each name stays a part of its own,
// its bytes as they are, so nothing on the way reads them as the code page.
TEST(KvMessageText, FormatKeepsNamesAsTheirBytes)
{
    const TKvMessageText name = TKvMessageText::Name(kCyrillic);
    struct Case {
        const char* title;
        TKvMessageText text;
        std::vector<TPart> parts;
    };
    // %s takes the next argument, %n:s takes the argument at index n, and %% gives one percent
    // sign. A format whose arguments do not fit, or that uses %d or a precision, is kept whole as
    // a single text part.
    const std::vector<Case> cases = {
        {"one name", TKvMessageText::Format("Unable to delete %s", {name}),
         {{"Unable to delete ", kText}, {kCyrillic, kName}}},
        {"a name and a text", TKvMessageText::Format("L\xf6schen: %s (%s bytes).", {name, "255"}),
         {{"L\xf6schen: ", kText}, {kCyrillic, kName}, {" (255 bytes).", kText}}},
        {"by index", TKvMessageText::Format("%1:s / %0:s", {"a", name}),
         {{kCyrillic, kName}, {" / a", kText}}},
        {"a name at the end, then more", TKvMessageText::Format("%s", {name}) + "\r\n" + "more",
         {{kCyrillic, kName}, {"\r\nmore", kText}}},
        {"percent signs", TKvMessageText::Format("100%% of %s", {name}), {{"100% of ", kText}, {kCyrillic, kName}}},
        {"too few arguments: as it stands", TKvMessageText::Format("%s and %s", {name}), {{"%s and %s", kText}}},
        {"a number for a text: as it stands", TKvMessageText::Format("%d files", {name}), {{"%d files", kText}}},
        {"a precision would cut a name: as it stands", TKvMessageText::Format("%.2s!", {name}), {{"%.2s!", kText}}},
        {"empty parts left out", TKvMessageText::Format("%s", {TKvMessageText::Name("")}), {}},
        {"texts beside each other are one part", TKvMessageText("a") + "b" + TKvMessageText::Name("c") +
                                                     TKvMessageText::Name("d"),
         {{"ab", kText}, {"cd", kName}}},
        {"the system's reason stays in the locale's encoding, apart from a name beside it",
         TKvMessageText::Format("%s\r\nThe system says: %s.", {name, TKvMessageText::LocaleText(kRussianReason)}) +
             TKvMessageText::LocaleText("!"),
         {{kCyrillic, kName}, {"\r\nThe system says: ", kText}, {kRussianReason, kLocale}, {".", kText},
          {"!", kLocale}}},
    };
    // Empty parts are dropped and neighbouring parts of the same kind merge, so "a" and "b" become
    // "ab". A text part and a locale part stay separate even when adjacent, as "." and "!" show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.text.Parts(), c.parts);
    }
    // Bytes joins the parts' bytes in order, adding nothing between them.
    EXPECT_EQ(TKvMessageText::Format("Unable to delete %s", {name}).Bytes(), "Unable to delete " + kCyrillic);
}

// A message that names files reaches MessageDialog as its bytes until a window layer shows it,
// and an answer scope sees it so as well; the language's text is formatted by key.
TEST(KvMessageText, WithoutWindowsTheBytesGoToTheMessageBox)
{
    TMemoryStream words("MsgUnableDelete=Unable to delete %s\r\n");
    // Loads a single language entry so LanguageMessage can find the format by its key.
    CurrentLanguage.ClearAndLoadWords(words, true);
    std::vector<std::string> seen;
    std::vector<TKvMessageText> named;
    {
        // A scope with only the plain callback receives the message as its bytes.
        TKvMessageDialogScope scope([&](const std::string& text, const std::string&, int32_t, int32_t,
                                        const TKvMsgButtons&) {
            seen.push_back(text);
            return 1;
        });
        EXPECT_EQ(NamedMessageDialog(LanguageMessage("MsgUnableDelete", {TKvMessageText::Name(kCyrillic)}), "Warning",
                                     32515, 0, KvMsgButtonsOK),
                  1);
        // A scope given a named callback takes over while it lives and receives the parts
        // themselves, answering 6.
        TKvMessageDialogScope namedScope(
            nullptr, nullptr,
            [&](const TKvMessageText& text, const std::string&, int32_t, int32_t, const TKvMsgButtons&) {
                named.push_back(text);
                return 6;
            });
        EXPECT_EQ(NamedMessageDialog(TKvMessageText::Name(kCyrillic), "", 0, 0, KvMsgButtonsOK), 6);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"Unable to delete " + kCyrillic});
    EXPECT_EQ(named, std::vector<TKvMessageText>{TKvMessageText::Name(kCyrillic)});
    // With both scopes gone, the headless answer 2 returns.
    EXPECT_EQ(NamedMessageDialog(TKvMessageText::Name(kCyrillic), "", 0, 0, KvMsgButtonsOK), 2);  // headless
    // Leaves no words loaded when the test ends.
    CurrentLanguage.Clear();
}
