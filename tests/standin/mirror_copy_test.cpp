// The copies for the benchmark's bare receiver tell the sizes of the program's datagrams in
// place of their first bytes, and leave the rest of the copy as it was.

#include "standin/mirror_copy.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

std::vector<std::uint16_t> told(std::span<const std::uint8_t> copy) {
    std::vector<std::uint16_t> sizes;
    for_each_mirrored_answer(copy, [&](std::uint16_t size) { sizes.push_back(size); });
    return sizes;
}

TEST(MirrorCopy, TellsTheSizesThatFitAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::size_t copy_length;
        std::vector<std::uint16_t> sizes;
        std::size_t fit; // how many of the sizes the copy holds
    };
    const Case cases[] = {
        {"none", 545, {}, 0},
        {"a key and a write", 545, {9, 41}, 2},
        {"big-endian", 545, {0x0102, 25}, 2},
        {"more than a copy tells", 545, std::vector<std::uint16_t>(70, 9), max_mirrored_answers},
        {"a short copy", 7, {9, 41, 25}, 2},
        {"no room for the count", 1, {9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> copy(c.copy_length, 0xAB);
        EXPECT_EQ(write_mirrored_answers(copy, c.sizes), c.fit);
        const std::vector<std::uint16_t> expected(c.sizes.begin(),
                                                  c.sizes.begin() + static_cast<long>(c.fit));
        EXPECT_EQ(told(copy), expected);
        const std::size_t written = c.copy_length < 2 ? 0 : 2 + 2 * c.fit;
        for (std::size_t i = written; i < copy.size(); ++i) {
            EXPECT_EQ(copy[i], 0xAB) << "byte " << i;
        }
    }
}

TEST(MirrorCopy, ACountPastTheCopysEndTellsOnlyWhatIsThere) {
    const std::vector<std::uint8_t> copy{0x00, 0xFF, 0x00, 0x09, 0x00, 0x29};
    EXPECT_EQ(told(copy), (std::vector<std::uint16_t>{9, 41}));
}

} // namespace
} // namespace velmora
