// Texts the C library gives in the user's locale (an error number's text, strerror's): they
// are in the encoding of the locale's character set (nl_langinfo(CODESET)), UTF-8 on most
// desktops, but ISO-8859-1 or another under an older locale. This turns them into UTF-8.
// Reads the process's locale (setlocale); any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// text, in the encoding of the current locale's character set, as UTF-8. A byte that does not
// belong to a character of that set becomes U+FFFD; plain ASCII stays as it is.
std::string LocaleTextToUtf8(std::string_view text);

}  // namespace platform
