// Test support for the language tests: language files and streams written through TXLgFiler,
// and a control that records what the wizard shows in it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageFiler.h"
#include "foundation/XLanguageWizard.h"

namespace qbtest {

struct LgSample {
    std::string Name = "Deutsch";
    int32_t LgID = 7;
    uint32_t AppID = LgQuellboxAppID;
    uint32_t AppVer = LgQuellboxAppVer;
    std::string Words = "LangID=$0007\r\nLangName=Deutsch\r\nCapYes=Ja\r\n";
    std::vector<std::pair<std::string, std::string>> Items = {{"help", "{\\rtf1 Hilfe}"}};
};

inline void FillProject(TXLgProject& p, const LgSample& s)
{
    p.Name = s.Name;
    p.LgID = s.LgID;
    p.AppID = s.AppID;
    p.AppVer = s.AppVer;
    p.Author = "Tester";
    p.WordsStream().WriteString(s.Words);
    for (const auto& [name, bytes] : s.Items) {
        TMemoryStream data(bytes);
        p.Items().AddItem(name, "rtf", data, false);
    }
}

// The sample as the bytes of a language file.
inline std::string LanguageBytes(const LgSample& s)
{
    TXLgProject p;
    FillProject(p, s);
    TXLgFiler filer;
    filer.Attach(&p);
    TMemoryStream out;
    if (!filer.SaveToStream(out, nullptr, DefaultRaise)) return std::string();
    return out.DataString();
}

inline void WriteBytes(const std::string& fileName, const std::string& bytes)
{
    TMemoryStream(bytes).SaveToFile(fileName);
}

inline void WriteLanguageFile(const std::string& fileName, const LgSample& s)
{
    WriteBytes(fileName, LanguageBytes(s));
}

// A control that records its entries and marks.
class RecordingControl : public TXLgControl {
public:
    void FillLanguages(const std::vector<std::string>& names) override
    {
        Names = names;
        Marked = -1;
        ++Fills;
    }
    void MarkLanguage(int index) override { Marked = index < static_cast<int>(Names.size()) ? index : -1; }
    // What a user's pick of entry index does.
    void UserPicks(int index) { LanguagePicked(index); }

    std::vector<std::string> Names;
    int Marked = -1;
    int Fills = 0;
};

}  // namespace qbtest
