#include "foundation/XStringRoom.h"

#include <algorithm>

// Built with the C++23 library where the compiler has it (see CMakeLists.txt): its
// resize_and_overwrite hands out the room as it is. Elsewhere the room is cleared first,
// which gives the same content one pass over the memory later.
namespace xstr {

void ResizeForOverwrite(std::string& s, size_t n, TOverwriteFn fill, void* context)
{
#if defined(__cpp_lib_string_resize_and_overwrite)
    // A size beyond the room is cut to it: the library takes no more.
    s.resize_and_overwrite(n, [&](char* bytes, size_t room) noexcept { return std::min(fill(context, bytes, room), room); });
#else
    s.resize(n);
    s.resize(std::min(fill(context, s.data(), n), n));
#endif
}

}  // namespace xstr
