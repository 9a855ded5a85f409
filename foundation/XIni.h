// Settings objects: components whose published properties are the settings, stored as
// IniObjectText -- the object text alone, either plain (it starts with the six bytes
// "object") or as one zlib stream of it -- in a file or stream, or as string values under a
// registry key.
// Loads report false and leave the values as they were before the load (the defaults, for
// LoadFromFile) when the file cannot be read whole; saves go through a temporary file in the
// same folder that is renamed over the target, so a failed save leaves the old file whole.
// GUI thread (XError).
#pragma once

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XStreams.h"

// Reads a whole IniObjectText stream from position 0 into text. A compressed stream that
// does not inflate whole records code 13 in XError and returns false with text empty.
bool ReadIniObjectText(TStream& stream, std::string& text);
// Copies the whole source (object text) to dest at its position: compressed at zlib's
// default level when compress, else raw. False (code 14 recorded) on failure.
bool WriteIniObjectText(TStream& source, TStream& dest, bool compress);

// Writes each published property of a simple kind as a string value under HKEY_CURRENT_USER
// key (created when missing); reads them back by property path. False only when the key
// cannot be opened; single values that fail are skipped.
bool LoadPropertiesFromRegistry(TPersistent& obj, const std::string& key);
bool SavePropertiesToRegistry(const TPersistent& obj, const std::string& key);

class TXCustomIni : public TComponent {
    QB_DECLARE_CLASS(TXCustomIni)
public:
    TXCustomIni() = default;
    explicit TXCustomIni(TComponent* owner) : TComponent(owner) {}

    // Puts the defaults in place (descendants).
    virtual void Reset() {}
    // Stamps the object before it is written (descendants).
    virtual void BeforeSave() {}
    virtual bool LoadFromStream(TStream& stream);
    virtual bool SaveToStream(TStream& stream, bool compress);
    virtual bool LoadFromRegistry(const std::string& key);
    virtual bool SaveToRegistry(const std::string& key);
    // Reset, then read the file; true only when the file existed and was read whole.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName, bool compress);
};

class TXIni : public TXCustomIni {
    QB_DECLARE_CLASS(TXIni)
public:
    TXIni() = default;
    explicit TXIni(TComponent* owner) : TXCustomIni(owner) {}
    std::string DocType;
    int32_t DocVer = 0;
    static void Publish(TPublisher<TXIni>& p);
};

// Writes data to fileName through a temporary file in the same folder that is flushed and
// renamed over the target. On failure records code 14 in XError (parameter: the system error
// number, whose text XErrorReason gives; message: the file name), removes the temporary file
// and leaves any old file as it was.
bool SafeWriteFile(const std::string& fileName, const std::string& data, unsigned permissions = 0644);
