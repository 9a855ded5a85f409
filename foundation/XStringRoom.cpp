#include "foundation/XStringRoom.h"

// Built with the C++23 library where the compiler has it (see CMakeLists.txt): its
// resize_and_overwrite hands out the room as it is. Elsewhere the room is cleared first,
// which gives the same content one pass over the memory later.
namespace xstr {

void ResizeForOverwrite(std::string& s, size_t n, TOverwriteFn fill, void* context)
{
#if defined(__cpp_lib_string_resize_and_overwrite)
    s.resize_and_overwrite(n, [&](char* bytes, size_t room) noexcept { return fill(context, bytes, room); });
#else
    s.resize(n);
    s.resize(fill(context, s.data(), n));
#endif
}

}  // namespace xstr
