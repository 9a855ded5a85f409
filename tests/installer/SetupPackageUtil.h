// Test support for the setup windows and the reading of a setup: small setup packages made
// through the packer's routines (the Quellbox description with stand-in programs), changed by
// the test before they are written, and a recorder of message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installer/InstallerTestUtil.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXPacker.h"
#include "shared/KvMessageBox.h"

namespace insttest {

// A stand-in Quellbox: a script that writes its arguments, one a line, to the file named by
// QB_LAUNCH_LOG, and carries the version the install compares.
inline std::string StandInProgram(const std::string& version)
{
    return "#!/bin/sh\n# @(#)quellbox " + version + "\n[ -n \"$QB_LAUNCH_LOG\" ] && printf '%s\\n' \"$@\" > \"$QB_LAUNCH_LOG\"\nexit 0\n";
}

struct TestPackage {
    std::string Path;
    int64_t SetupOffset = 0;
};

using TDescribePackage = std::function<void(TKvXPackDescription&)>;
using TAdjustSetup = std::function<void(TKvXInstall&)>;

// Writes folder + name through the packer: the Quellbox description of version with stand-in
// programs and a notice sound (component 1), changed by describe; the setup data made from
// it, changed by adjust; the language container with languageFiles in front.
inline TestPackage MakeTestPackage(const std::string& folder, const std::string& name,
                                   const TDescribePackage& describe = {}, const TAdjustSetup& adjust = {},
                                   const std::vector<std::string>& languageFiles = {},
                                   const std::string& version = "5.2.0.1")
{
    const std::string src = folder + "pack-src-" + name + "/";
    WriteFile(src + "quellbox", StandInProgram(version));
    WriteFile(src + "mail.wav", "RIFF....WAVE");
    TKvXPackDescription d = QuellboxPackage(version, src + "quellbox", {}, {src + "mail.wav"});
    d.LanguageFiles = languageFiles;
    if (describe) describe(d);
    TKvXInstall setup;
    QuellboxSetupData(setup, d);
    if (adjust) adjust(setup);
    TestPackage p;
    p.Path = folder + name;
    std::string error;
    EXPECT_TRUE(WriteSetupPackage(p.Path, d.LanguageFiles, setup, p.SetupOffset, error)) << error;
    return p;
}

// A package without readme, licence, copyright, welcome, components, group, searches,
// imports and leftover folders; with NoDefaultFolder also without the folder page (the data text's "inst folder"
// still names the folder).
inline void MinimalPackage(TKvXPackDescription& d)
{
    d.Copyright.clear();
    d.Welcome.clear();
    d.GroupName.clear();
    d.Components.clear();
    d.Searches.clear();
    d.Imports.clear();
    d.CleanFolders.clear();
}
inline void NoDefaultFolder(TKvXInstall& setup) { setup.DefaultFolder.clear(); }

inline TKvXInstTextObject* AddText(TKvXInstall& setup, const std::string& key, const std::string& value,
                                   int32_t language = 0)
{
    auto* t = new TKvXInstTextObject;
    t->Key = key;
    t->Value = value;
    t->Language = language;
    setup.Objects.Add(t);
    return t;
}

// One message box as the program showed it. A message that names files carries its parts in
// Named (and their bytes in Text); the window tests show it with kv::MessageTextToQString.
struct ShownMessage {
    std::string Text;
    TKvMessageText Named;
    std::string Caption;
    int32_t Icon = 0;
    int32_t Default = 0;
    std::vector<std::pair<std::string, int32_t>> Buttons;
};

// Records every message box for its lifetime and answers each with the next of answers (the
// last one again when they run out; 2 without any). onShow, when set, runs before answering.
class MessageRecorder {
public:
    explicit MessageRecorder(std::vector<int32_t> answers = {})
        : answers_(std::move(answers)),
          scope_([this](const std::string& text, const std::string& caption, int32_t icon, int32_t def,
                        const TKvMsgButtons& buttons) { return Record(text, {}, caption, icon, def, buttons); },
                 nullptr,
                 [this](const TKvMessageText& text, const std::string& caption, int32_t icon, int32_t def,
                        const TKvMsgButtons& buttons) {
                     return Record(text.Bytes(), text, caption, icon, def, buttons);
                 })
    {
    }
    std::vector<ShownMessage> Shown;
    std::function<void(const ShownMessage&)> OnShow;

private:
    int32_t Record(const std::string& text, const TKvMessageText& named, const std::string& caption, int32_t icon,
                   int32_t def, const TKvMsgButtons& buttons)
    {
        ShownMessage m{text, named, caption, icon, def, {}};
        for (const auto& b : buttons) m.Buttons.emplace_back(b.Caption, b.ModalResult);
        Shown.push_back(m);
        if (OnShow) OnShow(Shown.back());
        if (answers_.empty()) return 2;
        const int32_t a = answers_[std::min(next_, answers_.size() - 1)];
        ++next_;
        return a;
    }

    std::vector<int32_t> answers_;
    size_t next_ = 0;
    TKvMessageDialogScope scope_;
};

}  // namespace insttest
