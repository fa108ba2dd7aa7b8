#pragma once

// Big-endian numbers, most significant byte first: the byte order of the datagrams exchanged
// with the simulator and of the stored files, whatever the host's own.

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace velmora {

// A type that holds one byte: char, unsigned char, std::uint8_t or std::byte.
template <class B>
concept OneByte = sizeof(B) == 1;

// The unsigned number whose sizeof (T) bytes, most significant first, start at p.
template <std::unsigned_integral T, OneByte B>
constexpr T load_big_endian(const B* p) noexcept {
    T value = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) {
        value = static_cast<T>((value << 8) | static_cast<std::uint8_t>(p[k]));
    }
    return value;
}

// Writes the sizeof (T) bytes of value at p, most significant first; the inverse of
// load_big_endian.
template <std::unsigned_integral T, OneByte B>
constexpr void store_big_endian(T value, B* p) noexcept {
    for (std::size_t k = sizeof(T); k-- > 0;) {
        p[k] = static_cast<B>(value & 0xFFu);
        value = static_cast<T>(value >> 8);
    }
}

} // namespace velmora
