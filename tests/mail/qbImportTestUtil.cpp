/*
 * Test helpers for the import tests. TScriptedDialogs hands a handler to its TXMessageDialogScope
 * member; the handler records each box into Shown and picks its answer from Answers. TImportTexts
 * loads five import texts into the global language table Lg and clears Lg when it is destroyed.
 * DamagedCopy and GarbageFile write files that a reader should refuse. Tests create the texts and
 * the dialogs before calling the code under test.
 */
#include "qbImportTestUtil.h"

#include <fstream>
#include <iterator>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XStreams.h"
#include "mail/qbImportQuestions.h"

namespace qbtest {

TScriptedDialogs::TScriptedDialogs()
    : scope_([this](const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                    const TXMsgBoxButtons& buttons) {
          TShownBox box{text, caption, icon, defaultIndex, {}};
          // Only each button's modal result is kept, in order, so tests can compare plain ints.
          for (const TXMsgBoxButton& b : buttons) box.Buttons.push_back(b.ModalResult);
          Shown.push_back(box);
          // A box with a single button returns that button's result without using up a scripted
          // answer.
          if (buttons.size() == 1) return buttons[0].ModalResult;
          // Once the script is used up, every further question is answered with Cancel.
          if (Answers.empty()) return int32_t{mrCancel};
          const int32_t answer = Answers.front();
          Answers.pop_front();
          return answer;
      })
{
}

TScriptedDialogs::~TScriptedDialogs() = default;

TImportTexts::TImportTexts()
{
    // Each line is "key=" followed by the text passed through BaseEncode, ending in CRLF.
    auto line = [](const char* key, const char* text) { return std::string(key) + "=" + BaseEncode(text, 36) + "\r\n"; };
    TMemoryStream s(line(qbkey::ImportClashCaption, "Import") + line(qbkey::FilterClash, "Replace the filter %s?") +
                    line(qbkey::AccountClash, "Replace the account %s?") +
                    line(qbkey::FilterImportFailed, "Cannot import the filters of %s") +
                    line(qbkey::AccountImportFailed, "Cannot import the accounts of %s"));
    // Clearing first drops texts left in Lg by an earlier test.
    Lg.Clear();
    Lg.LoadWords(s, true);
}

TImportTexts::~TImportTexts() { Lg.Clear(); }

std::string DamagedCopy(const std::string& file, const std::string& folder, const std::string& name)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The byte at the midpoint is XORed with 0x55; for a 10-byte file that is byte 5. An empty or
    // unreadable source gives an empty copy.
    if (!bytes.empty()) bytes[bytes.size() / 2] ^= 0x55;
    const std::string copy = folder + name;
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    return copy;
}

std::string GarbageFile(const std::string& folder, const std::string& name)
{
    const std::string file = folder + name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is not a container file\r\n";
    return file;
}

}  // namespace qbtest
