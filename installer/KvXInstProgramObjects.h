// The install-script objects that act on running software: start a program and wait for it,
// change a system setting (none exists here: the object only succeeds), write a profile
// (".ini") string or section, and send or post a window message (the close request to a
// running Quellbox is such a message). None of them makes an undo record.
//
// Record layouts after the common part (KvXInstObject.h); strings length-prefixed, numbers
// little-endian:
//   execute            FileName, Parameters, WorkDir, Minimized (1)
//   system parameters  Mode (1), Action (4), Param (4)
//   profile            Kind (1), Section, Key, Value, ProfileFile
//   message            ClassName, WindowTitle, MessageName, Msg (4), Timeout (4), WParam (4),
//                      LParam (4), Mode (1), Broadcast (1)
//
// The program is started with an argument vector (FileName, then Parameters split as a
// command line), never through a shell, so blanks, quotes and ";" in a path cannot change
// the arguments. Failures answer false without a code. GUI thread (waits call the idle hook).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "installer/KvXInstFileObjects.h"

class TKvXInstExecuteObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstExecuteObject)
public:
    TKvXInstExecuteObject();

    std::string Parameters;
    std::string WorkDir;     // empty: the program's folder
    bool Minimized = false;  // kept for the record; programs here start as they like

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Starts FileName and waits for its end (the windows keep working meanwhile); true when
    // it started.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstSysParametersObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstSysParametersObject)
public:
    TKvXInstSysParametersObject();

    uint8_t Mode = 0;     // 1 update the user profile, 2 also tell the other programs
    int32_t Action = 0;   // the setting
    int32_t Param = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    // This system has no such settings: succeeds without doing anything.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstSysProfilesObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstSysProfilesObject)
public:
    TKvXInstSysProfilesObject();

    // 0 replace a section of win.ini, 1 set or delete a key of win.ini, 2 replace a section
    // of ProfileFile, 3 set or delete a key of ProfileFile. An empty Key or Value means none
    // (a delete).
    uint8_t Kind = 1;
    std::string Section;
    std::string Key;
    std::string Value;
    std::string ProfileFile;  // a name without folder lies in the Windows folder

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // The write's result; false without a write for a missing required field or another kind.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstMessageObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstMessageObject)
public:
    TKvXInstMessageObject();

    std::string ClassName;
    std::string WindowTitle;  // empty: any title
    std::string MessageName;  // a registered message; else Msg
    uint32_t Msg = 0;
    int32_t Timeout = 0;  // milliseconds, Mode 1
    uint32_t WParam = 0;
    int32_t LParam = 0;
    uint8_t Mode = 2;        // 0 send, 1 send with Timeout, 2 post; others send nothing
    bool Broadcast = false;  // to every window of this user

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    // True whenever the message has a number, whatever the windows answer.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};
