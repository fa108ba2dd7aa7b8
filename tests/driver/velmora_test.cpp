/*
 * Checks the two texts made for each generation, its output line and its file name, through static
 * calls with no simulator or stored evolution set up.
 */
#include "driver/velmora.hpp"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Velmora, AGenerationLineShowsTheFitnessInTheShortestFormAndTheSpan) {
    struct Case {
        float fitness;
        std::int32_t span;
        // Has no line end, though one follows it in the program's output.
        const char* line;
    };
    const Case cases[] = {
        {0.25f, 12, "0.25 (12 s)"},
        {-1.0f, 10, "-1 (10 s)"},
        {1.0f, 298, "1 (298 s)"},
        {0.0f, 10, "0 (10 s)"},
        // Widened to double before formatting: the single-precision 0.1 prints as 0.1.
        {0.1f, 10, "0.1 (10 s)"},
        // At most six significant digits.
        {0.123456789f, 14, "0.123457 (14 s)"},
        // Exponent form below 0.0001.
        {0.00001f, 10, "1e-05 (10 s)"},
        {0.0001f, 10, "0.0001 (10 s)"},
        {std::bit_cast<float>(0x7FC00000U), 10, "nan (10 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Comparing text lets the NaN case pass, though a NaN never equals itself.
        EXPECT_EQ(Velmora::generation_line(c.fitness, c.span), c.line);
    }
}

TEST(Velmora, TheFileOfEachGenerationIsNamedByItsCountInDecimal) {
    EXPECT_EQ(Velmora::generation_file(1), "population1");
    EXPECT_EQ(Velmora::generation_file(10), "population10");
    // The last generation when each one lengthens the span by 2, from 10 to 298: (298 - 10) / 2 +
    // 1 = 145.
    EXPECT_EQ(Velmora::generation_file(145), "population145");
}

} // namespace
} // namespace velmora
