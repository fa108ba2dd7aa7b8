#pragma once

// The benchmark's mirror of the datagrams the stand-in sends the program. Each copy has the
// length of the datagram it copies; in place of that datagram's first bytes it tells the sizes
// of the datagrams the program sent the stand-in since the copy before. The bare receiver sends
// back as many datagrams of the same sizes, so that it makes the program's receives and sends
// with no work between them.
//
// Bytes 0..1 of a copy: the count of sizes, big-endian; then each size in two bytes, big-endian.

#include "support/big_endian.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

// The most sizes one copy tells; the program sends a few datagrams in answer to one.
inline constexpr std::size_t max_mirrored_answers = 64;

// How many sizes a copy of copy_size bytes can tell.
constexpr std::size_t mirrored_capacity(std::size_t copy_size) noexcept {
    return copy_size < 2 ? 0 : std::min(max_mirrored_answers, (copy_size - 2) / 2);
}

// Writes as many of the sizes into copy as it holds (at most max_mirrored_answers) and returns
// how many that is.
inline std::size_t write_mirrored_answers(std::span<std::uint8_t> copy,
                                          std::span<const std::uint16_t> sizes) {
    if (copy.size() < 2) {
        return 0;
    }
    const std::size_t count = std::min(sizes.size(), mirrored_capacity(copy.size()));
    store_big_endian(static_cast<std::uint16_t>(count), copy.data());
    for (std::size_t i = 0; i < count; ++i) {
        store_big_endian(sizes[i], copy.data() + 2 + 2 * i);
    }
    return count;
}

// Calls answer(size) for each size that copy tells, in order.
template <class Answer>
void for_each_mirrored_answer(std::span<const std::uint8_t> copy, Answer answer) {
    if (copy.size() < 2) {
        return;
    }
    const std::size_t count = std::min<std::size_t>(load_big_endian<std::uint16_t>(copy.data()),
                                                    mirrored_capacity(copy.size()));
    for (std::size_t i = 0; i < count; ++i) {
        answer(load_big_endian<std::uint16_t>(copy.data() + 2 + 2 * i));
    }
}

} // namespace velmora
