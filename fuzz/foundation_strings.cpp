// Texts from language files and server answers through the string helpers that read them:
// SafeFormat with the input as the format, the digit codec's decoders, tag reading and
// unescaping, dequoting and the string list's text and comma-text readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/XDigitCodec.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "foundation/XTagHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);  // exact size, so overreads show
    (void)SafeFormat(input);
    (void)SafeFormat(input, "text", 42, -7, 3.25, 'c');
    const int base = size ? 2 + data[0] % 35 : 36;
    (void)BaseDecode(input, base);
    (void)BaseDecodeSkipBlanks(input, base);
    (void)BaseToInt(input, base);
    (void)UnpermuteText(input);
    (void)ReadTagText("a", input, size ? data[0] % 8 : 1);
    (void)ReadTagRawToLast("a", input, 1);
    (void)DequoteText(input, '"');
    (void)GetField(input, 2, ".");
    (void)PosBack("ab", input, size ? int64_t(data[0]) - 2 : -1, false);
    TStringList list(true, TDuplicates::dupAccept);
    list.SetText(input);
    list.SetCommaText(input);
    (void)list.CommaText();
    return 0;
}
