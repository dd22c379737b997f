// The viewer documents' text helpers: the number format (also under a locale
// with a decimal comma), the XML cleaner and the action-text neutralisers.
#include "ViewerXmlCheck.h"

#include "export/ViewerText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// Runs the text helpers on literal input and compares exact strings. One table of doubles goes
// through ExpectNumbers twice, in the locale the process already has and again under a French one,
// and both runs must give the same text. The last test sends values through the writer and reads
// them back with viewerxml::Read. The locale is shared by the whole process, so the test that
// changes it ends by setting it to C.
struct NumberCase
{
    double value;
    const char* text;
};

// Six significant digits without trailing zeros: 128/255 = 0.50196078 gives 0.501961. The values
// 0.0001 and 0.00001 stand on either side of the switch to an exponent. Negative zero loses its
// sign, which plain %g would keep, but -1e-300 must not be taken for zero.
const NumberCase kNumbers[] = {
    {90, "90"},
    {-180, "-180"},
    {0.5, "0.5"},
    {1.0 / 3.0, "0.333333"},
    {123.456789, "123.457"},
    {0.00001, "1e-05"},
    {0.0001, "0.0001"},
    {1e6, "1e+06"},
    {999999.4, "999999"},
    {-0.0, "0"},
    {0.0, "0"},
    {89.99, "89.99"},
    {128.0 / 255.0, "0.501961"},
    {128.0 / 255.0 * 0.25, "0.12549"},
    {-1e-300, "-1e-300"},
    {1e300, "1e+300"},
};

void ExpectNumbers()
{
    for (const NumberCase& c : kNumbers)
        EXPECT_EQ(ViewerText::number(c.value), QString::fromLatin1(c.text)) << "value " << c.value;
}
} // namespace

TEST(ViewerText, NumbersInTheGeneralFormatOfSixDigits)
{
    ExpectNumbers();
    // Only the start is compared, since a C library may add a payload after nan; a sign in front
    // would give position 1 and fail.
    EXPECT_EQ(ViewerText::number(std::numeric_limits<double>::quiet_NaN()).toStdString().find("nan"), 0u);
    EXPECT_EQ(ViewerText::number(std::numeric_limits<double>::infinity()), QStringLiteral("inf"));
    EXPECT_EQ(ViewerText::number(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
}

// Qt calls setlocale(LC_ALL, "") at start-up; printf's %g then writes a comma
// under French settings. The number format must not follow.
TEST(ViewerText, NumbersIgnoreTheProcessLocale)
{
    // LC_ALL overrides the other locale variables, so the empty name in the next call resolves to
    // French.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    const char* chosen = setlocale(LC_ALL, "");
    ASSERT_NE(chosen, nullptr) << "the locale fr_FR.UTF-8 is missing: run scripts/install-deps.sh";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale did not take effect, so this test would prove nothing";
    ExpectNumbers();
    setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
}

// Tab, line feed and carriage return are the only characters below U+0020 that XML 1.0 allows. In
// the sixth case each surrogate is unpaired, the last two because low comes before high, so abc
// remains.
TEST(ViewerText, CleanerDropsWhatXmlCannotCarry)
{
    const QChar high(0xD83D), low(0xDE00);  // U+1F600 as a pair
    struct Case
    {
        QString in, out;
    } cases[] = {
        {QStringLiteral("plain & <text>"), QStringLiteral("plain & <text>")},
        {QString::fromUtf8("tab\tlf\ncr\r"), QString::fromUtf8("tab\tlf\ncr\r")},
        {QString(QChar(1)) + "a" + QChar(0x1F) + "b" + QChar(0), QStringLiteral("ab")},
        {QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD), QString("x") + QChar(0xFFFD)},
        {QString("a") + high + low + "b", QString("a") + high + low + "b"},
        {QString("a") + high + "b" + low + "c" + low + high, QStringLiteral("abc")},
        {QString(high), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerText::clean(c.in), c.out) << c.in.toStdString();
}

TEST(ViewerText, NeutralisersTouchOnlyTheActionCharacters)
{
    EXPECT_EQ(ViewerText::actionUrl("http://e/a,b(c);d'x\"y"), QStringLiteral("http://e/a%2Cb%28c%29%3Bd%27x%22y"));
    EXPECT_EQ(ViewerText::actionUrl("http://e/a b?q=1&r=%41"), QStringLiteral("http://e/a b?q=1&r=%41"));
    // The expected literal is split before the 1 because a hex escape takes every hex digit that
    // follows and would swallow it.
    EXPECT_EQ(ViewerText::actionText("A, B (1);x'\""),
              QString::fromUtf8("A\xEF\xBC\x8C B \xEF\xBC\x88" "1\xEF\xBC\x89\xEF\xBC\x9Bx\xE2\x80\x99\xE2\x80\x9D"));
    EXPECT_EQ(ViewerText::actionText("Hall <1> & more"), QStringLiteral("Hall <1> & more"));
    EXPECT_EQ(ViewerText::actionKey("tour(1),;'\"x"), QStringLiteral("tour_1_____x"));
    EXPECT_EQ(ViewerText::actionKey("my.tour"), QStringLiteral("my.tour"));
}

TEST(ViewerText, WriterCleansEveryValueAndText)
{
    ViewerText::Writer w;
    w.start("root");
    w.attribute("a", QString("x") + QChar(1) + "y");
    w.attribute("n", -0.0);
    w.attribute("i", 7);
    w.start("child");
    w.text(QString("t") + QChar(0xFFFF) + "u");
    // Neither element was ended by hand, so finish() has to close child and root or the parse
    // fails.
    const viewerxml::Document d = viewerxml::Read(w.finish());
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.lines(), (QStringList{"root a=xy n=0 i=7", "  child | tu"}));
}
