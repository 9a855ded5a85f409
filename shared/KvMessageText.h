// The text of a message that names files or folders: texts of the system (Windows-1252, the
// language's texts among them), file names (the file system's bytes, UTF-8 here) and texts of
// the C library (an error number's text, in the encoding of the user's locale) kept as
// separate parts, each in its own encoding. The window layer turns each part into Unicode
// text on its own (shared/gui/KvMessageBoxGui.h), so a name or the system's reason shows in
// the user's own letters; passed through the code page it would lose every letter outside it.
// A value; pure, any thread (LanguageMessage reads the current language: GUI thread).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TKvMessageText {
public:
    // What a part's bytes are, and so how they are read.
    enum class TKind : uint8_t {
        Text,        // a text of the system: Windows-1252
        FileName,    // a file or folder name: the file system's bytes
        LocaleText,  // a text of the C library: the encoding of the user's locale
    };
    struct TPart {
        std::string Bytes;
        TKind Kind = TKind::Text;
        bool operator==(const TPart&) const = default;
    };

    TKvMessageText() = default;
    // A text of the system.
    TKvMessageText(std::string text);
    TKvMessageText(const char* text) : TKvMessageText(std::string(text)) {}
    // A file or folder name.
    static TKvMessageText Name(std::string fileName);
    // A text the C library gave in the user's locale (platform::SystemErrorMessage's).
    static TKvMessageText LocaleText(std::string text);
    // format (a text of the system, a language's text say) with its directives filled from
    // args in order, each a text or a name, as SafeFormat fills them; a format that does not
    // fit its arguments is taken as it stands, as SafeFormat does. A directive's width or
    // precision is not applied to a name.
    static TKvMessageText Format(const std::string& format, std::initializer_list<TKvMessageText> args);

    TKvMessageText& operator+=(const TKvMessageText& more);
    friend TKvMessageText operator+(TKvMessageText a, const TKvMessageText& b) { return a += b; }
    bool operator==(const TKvMessageText&) const = default;

    // The parts in order; neighbours of one kind are joined, none is empty.
    const std::vector<TPart>& Parts() const { return parts_; }
    bool Empty() const { return parts_.empty(); }
    // The parts' bytes one after the other, each as it is: what a message box gets that has no
    // window layer to show the names (the UTF-8 of the whole when the texts are plain ASCII and
    // the locale's encoding is UTF-8).
    std::string Bytes() const;

private:
    void Append(const TPart& part);
    std::vector<TPart> parts_;
};

// The current language's text of key (KvXLang.h) formatted with args (TKvMessageText::Format).
TKvMessageText LanguageMessage(const char* key, std::initializer_list<TKvMessageText> args = {});
