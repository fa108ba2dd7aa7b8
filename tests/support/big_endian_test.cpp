/*
 * Checks the big-endian load and store helpers against fixed bytes, then against each other. The
 * first test pins the byte order, which a round trip alone would miss if both directions were
 * reversed.
 */
#include "support/big_endian.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(BigEndian, MostSignificantByteComesFirst) {
    const std::array<std::uint8_t, 8> bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(load_big_endian<std::uint8_t>(bytes.data()), 0x01u);
    EXPECT_EQ(load_big_endian<std::uint16_t>(bytes.data()), 0x0123u);
    EXPECT_EQ(load_big_endian<std::uint32_t>(bytes.data()), 0x01234567u);
    EXPECT_EQ(load_big_endian<std::uint64_t>(bytes.data()), 0x0123456789ABCDEFu);

    std::array<char, 8> out{};
    store_big_endian<std::uint64_t>(0x0123456789ABCDEFu, out.data());
    for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(static_cast<std::uint8_t>(out[k]), bytes[k]) << "byte " << k;
    }
}

TEST(BigEndian, StoreThenLoadGivesTheNumberBack) {
    std::array<std::uint8_t, 4> buffer{};
    // 0x80000000 sets the top bit alone and 0xFFFFFFFF sets them all, so a sign extension while
    // the bytes are joined would show.
    for (const std::uint32_t v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x7FC00001u}) {
        SCOPED_TRACE(v);
        store_big_endian(v, buffer.data());
        EXPECT_EQ(load_big_endian<std::uint32_t>(buffer.data()), v);
    }
    std::array<std::uint8_t, 2> two{};
    // The literal is an int, so the type is named to store two bytes.
    store_big_endian<std::uint16_t>(0xBEEF, two.data());
    EXPECT_EQ(two[0], 0xBE);
    EXPECT_EQ(two[1], 0xEF);
}

} // namespace
} // namespace velmora
