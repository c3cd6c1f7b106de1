/*
 * Compares the number formatters with the C library's snprintf, which serves as the reference for
 * every digit, sign and rounding. Fixed and Printf turn one value into text by the two routes, and
 * the tests feed both with edge cases, halfway points and random bit patterns. The random
 * generators have fixed seeds, so a failing value comes up again in the next run. Format and
 * FormatInteger are checked at the end with smaller tables.
 */
#include "model/NumberFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

using namespace corvane;

namespace {

std::string Fixed(double value, int decimals) {
    char buffer[kMaxFixedLength];
    // The string is built from the buffer and what FormatFixed returns, so the formatter need not
    // write a closing zero.
    return std::string(buffer, FormatFixed(buffer, value, decimals));
}

std::string Printf(double value, int decimals) {
    // The longest text is -DBL_MAX at nine decimals: a sign, 309 digits, the point, nine decimals
    // and the closing zero make 321 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// How many random values to compare; the sanitizer build checks fewer.
long SampleCount(long normal) {
    const char* scale = std::getenv("CORVANE_TEST_SCALE");
    // The variable is a divisor and must be a whole number other than 0: with 10, 3000000 samples
    // become 300000. The lower bound of 1 keeps each loop running when the divisor exceeds the
    // count.
    return scale ? std::max(1L, normal / std::atol(scale)) : normal;
}

} // namespace

TEST(NumberFormat, MatchesPrintfOnEdgeValues) {
    // Two of the large values sit at the limits of a double. 4503599627370495.5 still has a half,
    // which rounds to the even 4503599627370496 at no decimals, while 2^53 + 1 cannot be held and
    // is stored as 9007199254740992.
    const double values[] = {0.0,
                             -0.0,
                             0.125,      // halfway at two decimals: ties to even, 0.12
                             0.375,      // 0.38
                             2.5,        // 2 at no decimals
                             -0.0000004, // rounds to -0.000000
                             0.0000005,  // 5e-7 is not exactly representable
                             1e-320,     // subnormal
                             5e-324,
                             0.1f,
                             1.0 / 3,
                             999999.9999995,
                             4503599627370495.5,
                             9007199254740993.0,
                             1e15,
                             1.8446744073709552e19,
                             3.4028234663852886e38, // largest float
                             1e300,
                             DBL_MAX,
                             -DBL_MAX,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (double v : values)
        for (int decimals : {0, 2, 6, 9})
            EXPECT_EQ(Fixed(v, decimals), Printf(v, decimals)) << v << " " << decimals;
}

TEST(NumberFormat, MatchesPrintfOnEveryFloatExponent) {
    std::mt19937 random(7);
    // Exponent 0 covers zero and the subnormals. 255 is left out because it holds only infinities
    // and NaNs.
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
        for (int k = 0; k < 200; ++k) {
            // The parts of a float are put together by hand: the exponent from bit 23 up, 23
            // random mantissa bits below it, and the sign bit set for every odd k.
            uint32_t bits = (exponent << 23) | (random() & 0x7fffff) | (k % 2 ? 0x80000000u : 0);
            double v = std::bit_cast<float>(bits);
            ASSERT_EQ(Fixed(v, 6), Printf(v, 6)) << v;
            ASSERT_EQ(Fixed(v, 2), Printf(v, 2)) << v;
        }
}

TEST(NumberFormat, MatchesPrintfAtRoundingHalfwayPoints) {
    // n + 0.5 units of the last decimal, and the doubles either side of it.
    std::mt19937_64 random(11);
    for (long i = 0; i < SampleCount(300000); ++i) {
        int decimals = i % 2 ? 6 : 2;
        double unit = decimals == 6 ? 1e-6 : 1e-2;
        // With two decimals a random 12 gives 12.5 * 0.01 = 0.125. Most such products are only
        // near the true halfway point, so the doubles on either side are tried as well.
        double halfway = (static_cast<double>(random() % 100000000) + 0.5) * unit;
        for (double v : {halfway, std::nextafter(halfway, 0.0), std::nextafter(halfway, 1e300), -halfway})
            ASSERT_EQ(Fixed(v, decimals), Printf(v, decimals)) << v;
        // Exact binary halves: k / 2^m with few bits.
        double exact = static_cast<double>(random() % 4096) / 128.0;
        // Sums of binary fractions are true ties: 16/128 is 0.125 and gives 0.12, and 1/128 is
        // 0.0078125 and gives 0.007812, both to the even digit.
        ASSERT_EQ(Fixed(exact, decimals), Printf(exact, decimals)) << exact;
    }
}

TEST(NumberFormat, MatchesPrintfOnMillionsOfRandomValues) {
    std::mt19937_64 random(3);
    for (long i = 0; i < SampleCount(3000000); ++i) {
        double v;
        switch (i % 4) {
        case 0:
            v = std::bit_cast<float>(static_cast<uint32_t>(random()));
            break; // any float
        case 1:
            v = std::bit_cast<double>(random());
            break; // any double
        case 2:
            // The values run from about -1003 to 1003 in steps of 1/997, which has no finite
            // decimal form.
            v = (static_cast<double>(random() % 2000001) - 1000000) / 997.0;
            break;
        default:
            // The product is taken in double, so it can carry more mantissa bits than a plain
            // float has.
            v = std::bit_cast<float>(static_cast<uint32_t>(random())) * 2.5399999618530273;
            break;
        }
        ASSERT_EQ(Fixed(v, 6), Printf(v, 6)) << std::hexfloat << v;
        // A multiple of 8 is also a multiple of 4, so two decimals are tried here only on values
        // from case 0, the random floats.
        if (i % 8 == 0) {
            ASSERT_EQ(Fixed(v, 2), Printf(v, 2)) << std::hexfloat << v;
        }
    }
}

// The writers' inlined four and six decimals: every value as FormatFixed and printf write it,
// axes, positions, halfway points and values beyond their range alike.
TEST(NumberFormat, InlinedDecimalsMatchPrintf) {
    auto fixed = [](double v, int decimals) {
        char buffer[kMaxFixedLength];
        // The number of decimals is a template argument and must be known when compiling, so the
        // lambda chooses between the two instances; anything other than 4 is taken as 6.
        return std::string(buffer, decimals == 4 ? FormatFixedTo<4>(buffer, v) : FormatFixedTo<6>(buffer, v));
    };
    // The values cluster around powers of ten, where rounding can add a digit: 9.9999996 becomes
    // 10.000000 and 9999.99996 becomes 10000.0000. An inlined path that counts whole digits before
    // rounding would go wrong there.
    for (int decimals : {4, 6})
        for (double v : {0.0,
                         -0.0,
                         1.0,
                         -1.0,
                         0.99995,
                         0.00005,
                         0.00015,
                         -0.00005,
                         0.0000005,
                         9.9999996, // rounds up to two whole digits, and so on below
                         -9.99996,
                         10.0,
                         99.0,
                         -99.9999996,
                         99.9999995,
                         100.0,
                         999.9999995,
                         -999.99995,
                         1000.0,
                         9999.9999995,
                         9999.9999994,
                         9999.9999996,
                         -9999.99996,
                         10000.0,
                         99999.99995,
                         99999.99994,
                         999999.99995,
                         1000000.0,
                         -123456.78,
                         1e300,
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
            EXPECT_EQ(fixed(v, decimals), Printf(v, decimals)) << v << " " << decimals;
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> axis(-1, 1), position(-5000, 5000);
    for (long i = 0; i < SampleCount(1000000); ++i) {
        const int decimals = i % 2 ? 4 : 6;
        const double unit = decimals == 4 ? 1e-4 : 1e-6;
        // The halfway points reach nearly 100000 at four decimals and nearly 1000 at six.
        const double halfway = (static_cast<double>(random() % 1000000000) + 0.5) * unit;
        for (double v :
             {axis(random), position(random), static_cast<double>(static_cast<float>(axis(random))),
              static_cast<double>(static_cast<float>(position(random))), halfway,
              std::nextafter(halfway, 0.0), std::nextafter(halfway, 1e300), -halfway})
            ASSERT_EQ(fixed(v, decimals), Printf(v, decimals)) << std::hexfloat << v << " " << decimals;
    }
}

TEST(NumberFormat, FormatsTheConversionsTheWritersUse) {
    // A width pads but never cuts, so -123.456 fills seven places under %5.2f. The double nearest
    // 0.005 lies slightly above it, so %.2f gives 0.01 and not the even 0.00.
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format("v %f %f %f", 1.0, -2.5f, 0.1), "v 1.000000 -2.500000 0.100000"},
        {Format("(%5.2f, %5.2f)", 1.5, -123.456), "( 1.50, -123.46)"},
        {Format("<td>%2d</td><td>%2d</td>", 3, 42), "<td> 3</td><td>42</td>"},
        {Format("%i vertices, %d", 7, -32768), "7 vertices, -32768"},
        {Format("%s|%s", std::string("a"), "b"), "a|b"},
        {Format("100%% %.2f", 0.005), "100% 0.01"},
        {Format("%d %s", 1), "1 "}, // a missing argument writes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(NumberFormat, IntegersMatchPrintf) {
    // The values step over powers of ten, where the digit count changes. The smallest one is
    // written as a subtraction because 9223372036854775808 does not fit a long long.
    for (long long v : {0LL, 7LL, -1LL, 9LL, 10LL, 99LL, 100LL, 999LL, 1000LL, 9999LL, 10000LL, 99999LL,
                        100000LL, 65535LL, -32768LL, 999999999999999999LL, 1000000000000000000LL,
                        9223372036854775807LL, -9223372036854775807LL - 1}) {
        char buffer[32], want[32];
        std::snprintf(want, sizeof want, "%lld", v);
        EXPECT_EQ(std::string(buffer, FormatInteger(buffer, v)), want);
    }
}
