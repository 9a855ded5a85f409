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

// Writes folder + name: the language container with languageFiles, then the Quellbox setup
// data of version with stand-in programs, changed by adjust before it is written.
inline TestPackage MakeTestPackage(const std::string& folder, const std::string& name,
                                   const std::function<void(TKvXInstall&)>& adjust = {},
                                   const std::vector<std::string>& languageFiles = {},
                                   const std::string& version = "5.2.0.1")
{
    const std::string src = folder + "pack-src-" + name + "/";
    WriteFile(src + "quellbox", StandInProgram(version));
    WriteFile(src + "kvuinst3", "#!/bin/sh\n# @(#)kvuinst3 " + version + "\nexit 0\n");
    WriteFile(src + "mail.wav", "RIFF....WAVE");
    TKvXInstall setup;
    QuellboxSetupData(setup, QuellboxPackage(version, src + "quellbox", src + "kvuinst3", {src + "mail.wav"}));
    if (adjust) adjust(setup);
    TestPackage p;
    p.Path = folder + name;
    std::string error;
    EXPECT_TRUE(WriteSetupPackage(p.Path, languageFiles, setup, p.SetupOffset, error)) << error;
    return p;
}

// The setup without readme, licence, components, default folder, group and imports.
inline void MinimalSetup(TKvXInstall& setup)
{
    setup.DefaultFolder.clear();
    setup.GroupName.clear();
    for (int i = setup.Objects.Count() - 1; i >= 0; --i) {
        if (dynamic_cast<TKvXInstComponentObject*>(setup.Objects.Items(i))) setup.Objects.Delete(i);
    }
}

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

// One message box as the program showed it.
struct ShownMessage {
    std::string Text;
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
                        const TKvMsgButtons& buttons) {
              ShownMessage m{text, caption, icon, def, {}};
              for (const auto& b : buttons) m.Buttons.emplace_back(b.Caption, b.ModalResult);
              Shown.push_back(m);
              if (OnShow) OnShow(Shown.back());
              if (answers_.empty()) return 2;
              const int32_t a = answers_[std::min(next_, answers_.size() - 1)];
              ++next_;
              return a;
          })
    {
    }
    std::vector<ShownMessage> Shown;
    std::function<void(const ShownMessage&)> OnShow;

private:
    std::vector<int32_t> answers_;
    size_t next_ = 0;
    TKvMessageDialogScope scope_;
};

}  // namespace insttest
