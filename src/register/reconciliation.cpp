#include "register/reconciliation.h"

#include "dataset/filter_expression.h"
#include "platform/clock.h"

using namespace Qt::StringLiterals;

namespace {

// A missing calving or drying-off date is stored as this day, whatever the locale.
const QString kNoDate = u"'1899-12-31'"_s;

} // namespace

QString CategoryFilter(int number, const QDate& testDate)
{
    const QDate testDay = testDate.isValid() ? testDate : TClock::Today();
    const QString t = FilterLiteral::Of(testDay);
    const QString r = FilterLiteral::Of(testDay.addDays(-4));
    QString own;
    switch (number) {
    case 1: own = u"DASENKALV > "_s + kNoDate; break;
    case 2:
        own = u"KDUT = 0 AND KDDIVMAS <> 4 AND LAKTNR = 1 AND KDAVKAST = 5 AND DASENKALV > "_s + kNoDate
            + u" AND DASENKALV <= "_s + r;
        break;
    case 3:
        own = u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST <> 3 AND KDDIVMAS <> 4 AND KDDIV2 <> 2 AND DASENKALV > "
              "DASINDAT AND DASENKALV <= "_s
            + r;
        break;
    case 4:
        own = u"KDUT = 0 AND KDDIVMAS <> 2 AND KDDIVMAS <> 4 AND KDAVKAST <> 5 AND DASENKALV > DASINDAT AND "
              "DASENKALV <= "_s
            + r;
        break;
    case 5:
        own = u"KDUT = 0 AND KDDIVMAS <> 4 AND ((DASINDAT > DASENKALV) OR (KDDIVMAS = 2 AND DASENKALV > DASINDAT "
              "AND DASENKALV > "_s
            + r + u"))"_s;
        break;
    case 6:
        own = u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST = 3 AND KDDIVMAS <> 4 AND KDDIV2 = 2 AND (DASINDAT < "
              "DASENKALV OR DASINDAT = "_s
            + kNoDate + u")"_s;
        break;
    case 7: own = u"KDUT = 0 AND KDDIVMAS <> 4 AND DASENKALV > DASINDAT AND DASENKALV > "_s + r; break;
    case 8: own = u"KDUT = 0 AND KDDIVMAS = 4"_s; break;
    default: break;
    }
    const QString common = u"(DAUTG = NULL OR DAUTG >= "_s + t + u") AND KDHKAT IN (1, 3)"_s;
    return own.isEmpty() ? common : own + u" AND "_s + common;
}
