// Growing a byte string into room that is not cleared first, for bytes that are then written
// in place (inflated data): clearing megabytes only to write over them costs a pass over the
// memory. Nothing here is kept between calls; any thread, for strings it owns.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

namespace xstr {

// Called with the string's bytes and the room size n; writes in place and returns the new
// size (at most n). The bytes between the old size and n are not cleared before the call
// (indeterminate, unless written), so it must have written every byte it keeps past the old
// size. It must not throw.
using TOverwriteFn = size_t (*)(void* context, char* bytes, size_t n) noexcept;

// Makes s n bytes long for fill, then as long as fill says. Raises std::length_error and
// std::bad_alloc as std::string does when the room cannot be made (s is then unchanged).
void ResizeForOverwrite(std::string& s, size_t n, TOverwriteFn fill, void* context);

// The same with a callable taking (char* bytes, size_t n) and returning the new size.
template <class Fill>
void ResizeForOverwrite(std::string& s, size_t n, Fill&& fill)
{
    ResizeForOverwrite(
        s, n,
        [](void* context, char* bytes, size_t room) noexcept {
            return (*static_cast<std::remove_reference_t<Fill>*>(context))(bytes, room);
        },
        &fill);
}

}  // namespace xstr
