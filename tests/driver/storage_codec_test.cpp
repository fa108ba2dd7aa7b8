/*
 * Pins down the byte layout StoreWriter produces and checks that StoreReader reads it back,
 * accepts both byte orders and refuses damaged data. A payload starts with one byte for the byte
 * order, followed by the values without type marks, so a reader must ask for them in the order
 * they were written.
 */
#include "driver/storage_codec.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmora {
namespace {

using namespace std::string_literals;

// The payload's numbers are least significant byte first, after the byte order (1).
TEST(StoreWriter, WritesTheByteOrderThenEveryNumberLeastSignificantByteFirst) {
    StoreWriter out;
    out.u8(0xAB);
    out.u32(0x01020304U);
    out.i32(-2);
    out.f32(1.0f);
    out.boolean(true);
    out.text("Xp");
    // -2 is FE FF FF FF in two's complement, 1.0f has the bits 3F800000, and the text is preceded
    // by its length, 2. The s suffix keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(out.finish(), "\x01\xAB"
                            "\x04\x03\x02\x01"
                            "\xFE\xFF\xFF\xFF"
                            "\x00\x00\x80\x3F"
                            "\x01"
                            "\x02Xp"s);
}

TEST(StoreReader, ReadsBothByteOrdersAndEveryValueBack) {
    struct Case {
        const char* order;
        std::string payload;
    };
    for (const Case& c :
         {Case{"least significant first", "\x01\x04\x03\x02\x01\x00\x00\xC0\x7F"s},
          Case{"most significant first", "\x00\x01\x02\x03\x04\x7F\xC0\x00\x00"s}}) {
        SCOPED_TRACE(c.order);
        StoreReader in(c.payload, "population");
        EXPECT_EQ(in.u32(), 0x01020304U);
        // The bits are 7FC00000 in either order. NaN is unequal even to itself, hence the isnan
        // check.
        const float nan = in.f32();
        EXPECT_TRUE(std::isnan(nan));
        in.expect_end();
    }
    StoreWriter out;
    out.i32(std::numeric_limits<std::int32_t>::min());
    out.f32(-0.0f);
    out.text("GeneticAutomatedObject");
    const std::string payload = out.finish();
    StoreReader in(payload, "population");
    EXPECT_EQ(in.i32(), std::numeric_limits<std::int32_t>::min());
    // -0.0f compares equal to 0.0f, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(in.f32()));
    EXPECT_EQ(in.text(64), "GeneticAutomatedObject");
    EXPECT_EQ(in.bytes_left(), 0U);
}

TEST(StoreReader, DamagedDataIsADecodingFailureNamingTheFile) {
    struct Case {
        std::string payload;
        void (*read)(StoreReader& in);
        const char* why;
    };
    // The first two payloads already fail when the reader is constructed, so their read functions
    // do nothing. A count is checked against its limit and against the bytes left: 2 items of at
    // least 2 bytes need 4, but "xyz" offers 3. Where "abc" follows an escape the literal is
    // split, since those letters would otherwise count as hex digits.
    const Case cases[] = {
        {""s, [](StoreReader&) {}, "the stored data is empty."},
        {"\x02"s, [](StoreReader&) {}, "the stored data does not start with a byte order."},
        {"\x01\x01\x02\x03"s, [](StoreReader& in) { in.u32(); }, "the stored data ends early."},
        {"\x01"s, [](StoreReader& in) { in.u8(); }, "the stored data ends early."},
        {"\x01\x02"s, [](StoreReader& in) { in.boolean(); }, "a truth value reads 2."},
        {"\x01\x05"
         "abc"s,
         [](StoreReader& in) { in.text(64); }, "a text is longer than allowed."},
        {"\x01\x03"
         "abc"s,
         [](StoreReader& in) { in.text(2); }, "a text is longer than allowed."},
        {"\x01\x02\x00\x00\x00"s, [](StoreReader& in) { in.count(1, 0); },
         "a count of 2 is above its limit of 1."},
        {"\x01\x02\x00\x00\x00xyz"s, [](StoreReader& in) { in.count(10, 2); },
         "a count of 2 items does not fit in the data left."},
        {"\x01\x07\x00\x00\x00"s, [](StoreReader& in) { in.i32_in(1, 6, "a size"); },
         "a size reads 7, outside 1..6."},
        {"\x01\x00"s, [](StoreReader& in) { in.expect_end(); },
         "the stored data goes on after the stored object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(fails_with(
            [&] {
                // The reader is constructed inside the checked call so that failures of the
                // constructor are caught too.
                StoreReader in(c.payload, "population");
                c.read(in);
            },
            runtime_io_error,
            exactly("Cannot decode the stored file \"population\": " + std::string(c.why))));
    }
}

} // namespace
} // namespace velmora
