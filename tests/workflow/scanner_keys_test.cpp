#include "workflow/scanner_keys.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Types a scanner's keys: "<Enter>" and "<Tab>" are those keys, "<pN>" lets N ms pass and then
// tells the keys of the pause (as the window's timer does), "<wN>" lets N ms pass without telling.
// The result: "C:" and the code for each complete code, "I:" and the digits for each incomplete one.
QStringList Type(TScannerKeys& keys, TScannerClock& clock, const QString& text)
{
    QStringList results;
    const auto note = [&](TScannerKeys::TResult result) {
        if (result == TScannerKeys::TResult::Complete)
            results.append(u"C:"_s + keys.Code());
        else if (result == TScannerKeys::TResult::Incomplete)
            results.append(u"I:"_s + keys.Code());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'<') {
            note(keys.Key(TScannerKey::Char(text.at(i))));
            clock.Advance(3); // scanner speed
            continue;
        }
        const qsizetype end = text.indexOf(u'>', i);
        const QString token = text.mid(i + 1, end - i - 1);
        i = end;
        if (token == u"Enter"_s)
            note(keys.Key(TScannerKey::Enter()));
        else if (token == u"Tab"_s)
            note(keys.Key(TScannerKey::Tab()));
        else {
            clock.Advance(token.mid(1).toInt());
            if (token.startsWith(u'p'))
                note(keys.Pause());
        }
    }
    return results;
}

} // namespace

TEST(ScannerKeys, CodesEndAtTheEighthDigitAtEnterTabAPauseOrAnotherCharacter)
{
    struct TCase
    {
        const char* name;
        QString keys;
        QStringList results;
        QString digitsLeft;
    };
    const TCase cases[] = {
        {"EightDigits", u"12345670"_s, {u"C:12345670"_s}, {}},
        {"EightDigitsAndEnter", u"12345670<Enter>"_s, {u"C:12345670"_s}, {}},
        {"TwoCodesBackToBack", u"1234567076543210"_s, {u"C:12345670"_s, u"C:76543210"_s}, {}},
        {"EnterAlone", u"<Enter><Tab>"_s, {}, {}},
        {"EnterEndsAShortCode", u"1234<Enter>"_s, {u"I:1234"_s}, {}},
        {"TabEndsAShortCode", u"1234<Tab>5670"_s, {u"I:1234"_s}, u"5670"_s},
        {"ALetterStartsANewCode", u"1234x12345670"_s, {u"I:1234"_s, u"C:12345670"_s}, {}},
        {"ALetterAlone", u"x12345670"_s, {u"C:12345670"_s}, {}},
        {"APause", u"1234<p500>12345670"_s, {u"I:1234"_s, u"C:12345670"_s}, {}},
        {"ShorterThanAPause", u"1234<p480>567"_s, {}, u"1234567"_s},
        {"APauseSeenAtTheNextKey", u"1234<w600>5"_s, {u"I:1234"_s}, u"5"_s},
        {"APauseWithoutDigits", u"<p900>12345670"_s, {u"C:12345670"_s}, {}},
        // One key lost, or one too many: that code is spoilt, the next one is read.
        {"ALostKeyThenAPause", u"1234567<p800>76543210"_s, {u"I:1234567"_s, u"C:76543210"_s}, {}},
        {"AnExtraKeyThenAPause", u"123456709<p800>76543210"_s, {u"C:12345670"_s, u"I:9"_s, u"C:76543210"_s}, {}},
        {"ALostKeyWithEnter", u"1234567<Enter>76543210<Enter>"_s, {u"I:1234567"_s, u"C:76543210"_s}, {}},
        {"AnExtraKeyWithEnter", u"123456709<Enter>76543210<Enter>"_s, {u"C:12345670"_s, u"I:9"_s, u"C:76543210"_s}, {}},
        // An Enter or Tab right after a complete code: this scanner ends its codes with it, and a
        // code is whole at its ending key (or a pause, or another character) with eight digits.
        {"HeldForItsEnter", u"12345670<Enter>76543210"_s, {u"C:12345670"_s}, u"76543210"_s},
        {"ReadAtItsEnter", u"12345670<Enter>76543210<Enter>"_s, {u"C:12345670"_s, u"C:76543210"_s}, {}},
        {"ReadAtItsTab", u"12345670<Tab>76543210<Tab>"_s, {u"C:12345670"_s, u"C:76543210"_s}, {}},
        {"ReadAtAPause", u"12345670<Enter>76543210<p500>"_s, {u"C:12345670"_s, u"C:76543210"_s}, {}},
        {"ReadAtAPauseSeenAtTheNextKey",
         u"12345670<Enter>76543210<w600>1"_s,
         {u"C:12345670"_s, u"C:76543210"_s},
         u"1"_s},
        {"ReadAtALetter", u"12345670<Enter>76543210x"_s, {u"C:12345670"_s, u"C:76543210"_s}, {}},
        {"NineDigitsAreRefusedWhole",
         u"12345670<Enter>765432108<Enter>76543210<Enter>"_s,
         {u"C:12345670"_s, u"I:765432108"_s, u"C:76543210"_s},
         {}},
        {"ManyDigitsAreRefusedOnce", u"12345670<Tab>7654321012345<Tab>"_s, {u"C:12345670"_s, u"I:765432101"_s}, {}},
        {"AShortCodeStaysIncomplete", u"12345670<Enter>1234<Enter>"_s, {u"C:12345670"_s, u"I:1234"_s}, {}},
        {"AnEnterAfterAPauseTeachesNothing",
         u"12345670<w600><Enter>7654321012345670"_s,
         {u"C:12345670"_s, u"C:76543210"_s, u"C:12345670"_s},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScannerClock clock;
        clock.SetManual(true);
        TScannerKeys keys;
        keys.SetClock(&clock);
        EXPECT_EQ(Type(keys, clock, c.keys), c.results);
        EXPECT_EQ(keys.Digits(), c.digitsLeft);
    }
}

TEST(ScannerKeys, TheEnterOfACompleteCodeBelongsToIt)
{
    TScannerClock clock;
    clock.SetManual(true);
    TScannerKeys keys;
    keys.SetClock(&clock);
    Type(keys, clock, u"12345670"_s);
    EXPECT_TRUE(keys.EndsLastCode(TScannerKey::Enter()));
    EXPECT_TRUE(keys.EndsLastCode(TScannerKey::Tab()));
    EXPECT_FALSE(keys.EndsLastCode(TScannerKey::Char(u'1')));
    keys.Clear(); // the reader stopped with that code
    EXPECT_TRUE(keys.EndsLastCode(TScannerKey::Enter()));
    clock.Advance(TScannerKeys::kPauseMsecs);
    EXPECT_FALSE(keys.EndsLastCode(TScannerKey::Enter())) << "after a pause Enter is the farmer's";

    Type(keys, clock, u"1234"_s);
    EXPECT_FALSE(keys.EndsLastCode(TScannerKey::Enter()));
}

TEST(ScannerKeys, TheClockRunsOnOrMovesByHand)
{
    TScannerClock clock;
    clock.SetManual(true);
    const qint64 start = clock.Msecs();
    clock.Advance(250);
    EXPECT_EQ(clock.Msecs(), start + 250);
    clock.SetManual(false);
    EXPECT_GE(clock.Msecs(), start + 250) << "the steady clock goes on from the manual reading";
    clock.Advance(1000);
    EXPECT_GE(clock.Msecs(), start + 1250);
}
