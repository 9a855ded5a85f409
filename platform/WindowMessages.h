// Window message numbers shared by the programs, and registered messages: a name gets one
// number, the same in every process of this user, kept in a file of the runtime folder
// (RuntimeFolder(), mode 0700) under a lock. Names compare without regard to ASCII case.
// Registered numbers lie in 0xC000-0xFFFF. Any thread; failures answer 0.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr uint64_t SC_MINIMIZE = 0xF020;
inline constexpr uint64_t SC_MAXIMIZE = 0xF030;
inline constexpr uint64_t SC_CLOSE = 0xF060;
inline constexpr uint64_t SC_RESTORE = 0xF120;

inline constexpr uint32_t FirstRegisteredMessage = 0xC000;
inline constexpr uint32_t LastRegisteredMessage = 0xFFFF;

// The number of a named message; 0 when the name is empty, longer than 255 bytes, holds a
// line break or NUL, the numbers are used up, or the shared file cannot be used.
uint32_t RegisterWindowMessage(const std::string& name);

}  // namespace platform
