/*
 * Checks the two functions that turn the text of a parameter field into a whole number and give
 * back the caller's fallback when the text does not qualify. Both parameterised suites share one
 * row type and differ in the function they call. A row proves that a text was read where its
 * fallback differs from the expected number. The closing test feeds both functions texts of 100000
 * characters and more.
 */
#include "ParameterFields.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The text is UTF-16 so that rows can hold full-width digits and a no-break space. It must end in
// a null character, because fromUtf16 is called without a length.
struct Conversion {
    const char16_t *text;
    int fallback;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row with it, so it has to
// stay in Conversion's namespace.
void PrintTo(const Conversion &c, std::ostream *out)
{
    *out << '"' << QString::fromUtf16(c.text).toStdString() << "\" fallback " << c.fallback;
}

class IntegerField : public ::testing::TestWithParam<Conversion> {};

TEST_P(IntegerField, GivesTheTypedPositiveIntegerOrTheFallback)
{
    EXPECT_EQ(integerFieldValue(QString::fromUtf16(GetParam().text), GetParam().fallback), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerField,
    ::testing::Values(Conversion{u"50", 50, 50}, Conversion{u"9999", 50, 9999}, Conversion{u"1", 300, 1},
                      Conversion{u"0", 50, 50}, Conversion{u"-0", 50, 50}, Conversion{u"-5", 50, 50},
                      Conversion{u"abc", 50, 50}, Conversion{u"", 50, 50}, Conversion{u"   ", 50, 50},
                      // Blanks around and a plus sign are taken.
                      Conversion{u" 42 ", 50, 42}, Conversion{u"+7", 50, 7}, Conversion{u"007", 50, 7},
                      Conversion{u"2147483647", 50, 2147483647},
                      // Not an integer: outside the 32-bit range, a second
                      // sign, a fraction, hexadecimal, other blanks and digits.
                      Conversion{u"2147483648", 50, 50}, Conversion{u"-2147483649", 50, 50},
                      Conversion{u"+-5", 50, 50}, Conversion{u"--5", 50, 50}, Conversion{u"1.5", 50, 50},
                      Conversion{u"1e3", 50, 50}, Conversion{u"0x10", 50, 50}, Conversion{u"12a", 50, 50},
                      Conversion{u"4 2", 50, 50}, Conversion{u"\t5", 50, 50}, Conversion{u"\uff15", 50, 50},
                      Conversion{u"\u0663", 50, 50}, Conversion{u"5\u00a0", 50, 50}));

class RateField : public ::testing::TestWithParam<Conversion> {};

TEST_P(RateField, GivesTheTruncatedHundredthsFromOneTo999OrTheFallback)
{
    EXPECT_EQ(rateFieldValue(QString::fromUtf16(GetParam().text), GetParam().fallback), GetParam().expected);
}

// "0.8" over 80 gives the fallback, not 0.8 times 100: "0.5" over 1 gives 1, not 50. Truncation
// comes after the exponent is applied, so "25e-1" is 2.5 and gives 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, RateField,
    ::testing::Values(Conversion{u"50", 80, 50}, Conversion{u"1", 80, 1}, Conversion{u"999", 80, 999},
                      Conversion{u"1.9", 80, 1}, Conversion{u"999.99", 80, 999}, Conversion{u"5", 1, 5},
                      // The typed number is hundredths: fractions below 1 are out of range.
                      Conversion{u"0.8", 80, 80}, Conversion{u"0.01", 1, 1}, Conversion{u"0.5", 1, 1},
                      Conversion{u"0", 80, 80}, Conversion{u"1000", 80, 80}, Conversion{u"1e30", 80, 80},
                      Conversion{u"-20", 80, 80}, Conversion{u"-0.5", 80, 80}, Conversion{u"abc", 80, 80},
                      Conversion{u"", 80, 80},
                      // Notations taken.
                      Conversion{u" 2.5 ", 80, 2}, Conversion{u"+3", 80, 3}, Conversion{u"5.", 80, 5},
                      Conversion{u".5e3", 80, 500}, Conversion{u"1e2", 80, 100}, Conversion{u"1E+2", 80, 100},
                      Conversion{u"25e-1", 80, 2},
                      // Too large for an integer counts as 0; beyond a Double too.
                      Conversion{u"3000000000", 80, 80}, Conversion{u"-3000000000", 80, 80},
                      Conversion{u"1e400", 80, 80}, Conversion{u"1e-400", 80, 80},
                      // Not numbers.
                      Conversion{u"inf", 80, 80}, Conversion{u"nan", 80, 80}, Conversion{u"0x1p4", 80, 80},
                      Conversion{u"1,5", 80, 80}, Conversion{u".", 80, 80}, Conversion{u"e5", 80, 80},
                      Conversion{u"1e", 80, 80}, Conversion{u"1e+", 80, 80}, Conversion{u"1.2.3", 80, 80},
                      Conversion{u"+-5", 80, 80}, Conversion{u"\uff15", 80, 80}, Conversion{u"\t5", 80, 80},
                      // An out-of-range fallback is still what the field gets.
                      Conversion{u"abc", 5000, 5000}, Conversion{u"0.1", 0, 0}));

// The parameterised tests run as Texts/RateField, so this plain suite of the same name does not
// clash with their fixture.
TEST(RateField, TakesLongTextsWithoutFault)
{
    EXPECT_EQ(rateFieldValue(QString(100000, QLatin1Char('9')), 80), 80);
    // The 1 stands at decimal place 100001, so the value is 10^-100001 * 10^100002 = 10. Neither
    // power fits a Double by itself, so the digits and the exponent have to be taken together.
    EXPECT_EQ(rateFieldValue(QStringLiteral("0.") + QString(100000, QLatin1Char('0')) + QStringLiteral("1e100002"), 80),
              10);
    EXPECT_EQ(integerFieldValue(QString(100000, QLatin1Char('9')), 50), 50);
    // Leading zeros do not count towards the 32-bit range, however many there are.
    EXPECT_EQ(integerFieldValue(QString(100000, QLatin1Char('0')) + QStringLiteral("12"), 50), 12);
}

} // namespace
