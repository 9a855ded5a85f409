// The installer's small persistence helpers: TKvStoredStream (a block of bytes carried in a
// component's stored form), length-prefixed strings and streams (the encoding of every text
// and embedded stream in the installer's records), and editing of object text (the text form
// of a settings object) one property line at a time without loading the object.
//
// Length-prefixed string or stream: a signed 64-bit little-endian byte count, then that many
// bytes; a count of 0 or less is an empty value.
// Object text here is a list of CR LF separated lines: "object ..." first, property lines
// "Name = value", "end" last; a stored object-text file holds it plain or as one zlib stream.
//
// Failures: the readers of length-prefixed values raise EReadError ("Stream read error") on a
// truncated value; ReadObjectText raises on data that is neither plain nor whole zlib data;
// the other routines answer an empty text or false. GUI thread (the foundation's XError).
#pragma once

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XStreams.h"

// Carries BinStream in its stored form as "Data" (raw) or, when Compressed, as "CData" (one
// zlib stream at the default level); an empty BinStream stores neither.
class TKvStoredStream : public TComponent {
    QB_DECLARE_CLASS(TKvStoredStream)
public:
    TKvStoredStream() = default;
    explicit TKvStoredStream(TComponent* owner) : TComponent(owner) {}

    TMemoryStream& BinStream() { return bin_; }
    const TMemoryStream& BinStream() const { return bin_; }
    bool Compressed = false;

    void Assign(const TPersistent* source) override;
    void DefineProperties(TDefinedProperties& props) override;
    static void Publish(TPublisher<TKvStoredStream>& p);

private:
    TMemoryStream bin_;
};

// Writes the length of s, then its bytes.
void WriteLString(TStream& stream, const std::string& s);
// Reads a length-prefixed string at the stream's position. Raises EReadError when the length
// reaches beyond the end of the stream (or the length itself is cut off).
std::string ReadLString(TStream& stream);
// Writes the size of source, then all of source from position 0.
void WriteLStream(TStream& dest, TStream& source);
// Empties dest and reads a length-prefixed stream from source into it (dest left at 0).
// Raises EReadError as ReadLString does.
void ReadLStream(TStream& source, TStream& dest);

// Sets the property line of name (the first line whose part before the first "=", trimmed,
// equals name ignoring case): with keepExisting an existing line stays as it is; otherwise
// its part before "=" is kept and "= " + value follows. A missing line is inserted as
// name + " = " + value directly after the first line. The result ends with CR LF.
std::string SetObjectTextProperty(const std::string& text, const std::string& name, const std::string& value,
                                  bool keepExisting);
// The lines without the first property line of name, each followed by CR LF.
std::string RemoveObjectTextProperty(const std::string& text, const std::string& name);

// The whole stream as object text: plain when it starts with the six bytes "object", else
// inflated as one zlib stream (at most 64 MiB either way). Raises EReadError when it is too
// large or does not inflate whole.
std::string ReadObjectText(TStream& stream);
// ReadObjectText of the file; empty when it cannot be opened or read.
std::string ReadObjectTextFile(const std::string& fileName);
// Writes text at the stream's position, compressed at zlib's default level when compress.
// False on failure.
bool WriteObjectText(const std::string& text, TStream& stream, bool compress);
// Replaces the file by the text (compressed when compress) through a temporary file in the
// same folder that is renamed over it, keeping an old file's permission bits. False when it
// cannot be written; the old file is then left whole and no temporary file remains.
bool WriteObjectTextFile(const std::string& text, const std::string& fileName, bool compress);
