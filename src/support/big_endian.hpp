#pragma once

// Big-endian numbers, most significant byte first: the byte order of the datagrams exchanged
// with the simulator and of the stored files, whatever the host's own.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace velmora {

// A type that holds one byte: char, unsigned char, std::uint8_t or std::byte.
template <class B>
concept OneByte = sizeof(B) == 1;

namespace big_endian_detail {

// Byte k of sizeof (T), counted from the most significant, is shifted by this many bits.
template <class T>
constexpr int shift_of(std::size_t k) noexcept {
    return static_cast<int>(8 * (sizeof(T) - 1 - k));
}

// The bytes are written out as one expression, not a loop, so that the compiler sees a whole
// load or store and turns it into a single move with a byte swap.
template <class T, class B, std::size_t... k>
constexpr T load(const B* p, std::index_sequence<k...>) noexcept {
    return static_cast<T>(
        ((static_cast<T>(static_cast<std::uint8_t>(p[k])) << shift_of<T>(k)) | ...));
}

template <class T, class B, std::size_t... k>
constexpr void store(T value, B* p, std::index_sequence<k...>) noexcept {
    ((p[k] = static_cast<B>(static_cast<std::uint8_t>(value >> shift_of<T>(k)))), ...);
}

} // namespace big_endian_detail

// The unsigned number whose sizeof (T) bytes, most significant first, start at p.
template <std::unsigned_integral T, OneByte B>
constexpr T load_big_endian(const B* p) noexcept {
    return big_endian_detail::load<T>(p, std::make_index_sequence<sizeof(T)>{});
}

// Writes the sizeof (T) bytes of value at p, most significant first; the inverse of
// load_big_endian.
template <std::unsigned_integral T, OneByte B>
constexpr void store_big_endian(T value, B* p) noexcept {
    big_endian_detail::store(value, p, std::make_index_sequence<sizeof(T)>{});
}

} // namespace velmora
