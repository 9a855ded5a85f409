// The text flavour of the filer framework: formats whose whole file is one text (the tag
// text of server answers and lists). The stream operations go through a string; the
// formats implement MergeFromString, UpdateFromString and the groups' text hooks.
// Ownership, thread and failure reporting as in XFiler.h.
#pragma once

#include "foundation/XFiler.h"

class TXTextFilerGroup : public TXFilerGroup {
    QB_DECLARE_CLASS(TXTextFilerGroup)
public:
    // The header text (when WriteParts hold the header part) followed by the text of each
    // item of a bound collection, in order. Items of object lists are not written here.
    // Code 14 (first error kept).
    bool WriteAllText(std::string& text, TXProgressItem* progress, bool raise) override;
};

class TXTextFiler : public TXFiler {
    QB_DECLARE_CLASS(TXTextFiler)
public:
    // Not implemented in this class: false with code 13.
    bool MergeFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    bool UpdateFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    // The whole stream, from its start, as text, then the string operation. Code 13.
    bool MergeFromStream(TStream& stream, TXProgressItem* progress, bool raise) override;
    bool UpdateFromStream(TStream& stream, TXProgressItem* progress, bool raise) override;
    // By Mode, with the string operations. Code 13.
    bool LoadFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    // Every group's WriteAllText joined in group order. Code 14.
    bool SaveToString(std::string& text, TXProgressItem* progress, bool raise) override;
    // SaveToString, then the text's bytes into the stream at its position. Code 14.
    bool SaveToStream(TStream& stream, TXProgressItem* progress, bool raise) override;
};
