// Fuzz target: the input is read as a download list document and as a server's date answer.
// A list names as many targets as it has lines, never more bytes than the input; a date
// answer gives a date only for a code-1 answer, and a date that is a number.
// Seed inputs: tests/data/fuzz/ui_downloadanswers/.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/XCgiDownloadDialog.h"
#include "ui/XDownloadDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TXDownloadList list = ParseDownloadList(text);
    size_t bytes = 0;
    for (const std::string& u : list.URLs) bytes += u.size();
    for (const std::string& f : list.FileNames) bytes += f.size();
    if (bytes > 2 * size || list.URLsText.size() > size) std::abort();
    TDateTime date = 123;
    const bool ok = ReadServerDate(text, date);
    if (!std::isfinite(date) || (!ok && date != 0)) std::abort();
    return 0;
}
