/*
 * Builds the installer's data module: a function-local static copies the English language file's
 * bytes out of the build-embedded table once, and the TData constructor writes them into its owned
 * compressed stream and loads that into CurrentLanguage, keeping the outcome in Loaded.
 */
#include "installer/KvData.h"

#include <cstddef>

#include "installer/KvlgStream.h"

// The table that the build writes from the made language file (EmbedLanguageFiles.cmake).
struct TKvLgEmbeddedFile {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};
extern const TKvLgEmbeddedFile KvLgEmbeddedFiles[];
extern const size_t KvLgEmbeddedFileCount;

namespace kvinst {

QB_IMPLEMENT_CLASS(TData, TComponent)

const std::string& BuiltinEnglishLanguageFile()
{
    static const std::string bytes = [] {
        for (size_t i = 0; i < KvLgEmbeddedFileCount; ++i) {
            const TKvLgEmbeddedFile& f = KvLgEmbeddedFiles[i];
            // Names are compared exactly, and the first "english.lg" entry wins; with none, the
            // result is an empty string.
            if (std::string(f.Name) == "english.lg") return std::string(reinterpret_cast<const char*>(f.Data), f.Size);
        }
        return std::string();
    }();
    return bytes;
}

TData::TData(TComponent* owner) : TComponent(owner)
{
    EngStream = new TKvStoredStream(this);
    EngStream->SetName("EngStream");
    EngStream->Compressed = true;
    EngStream->BinStream().WriteString(BuiltinEnglishLanguageFile());
    // Rewinds so that loading starts at the first byte written, not at the position the write
    // left.
    EngStream->BinStream().SetPosition(0);
    Loaded = LoadLanguage(CurrentLanguage, EngStream->BinStream(), 0, false, 0);
}

}  // namespace kvinst
