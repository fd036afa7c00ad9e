/*
 * Finds the first barcode that stands on two rows of the milking list and words the message about
 * it. The search walks its own unfiltered, sorted clone of the cursor and remembers the place text
 * of each code it meets, so one pass is enough.
 */
#include "register/doubled_barcode.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString BarcodeInUseText(int milkingUnit, int rack, int position)
{
    QString text = u"Streckkoden är redan använd!"_s;
    if (milkingUnit > 0 && rack > 0 && position > 0)
        text += u"\r\rEnhet %1 kassett %2 position %3"_s.arg(milkingUnit).arg(rack).arg(position);
    return text;
}

TDoubledBarcode FindDoubledBarcode(const TCursor& list)
{
    TCursor rows;
    rows.CloneCursor(list, true);
    rows.SetFilter(QString());
    rows.SetFiltered(false);
    // The sort order decides which of two rows counts as the first, and so whose place the text
    // names.
    rows.SetIndexFieldNames(u"LastId;MilkingUnit;Rack;Position;CowId"_s);
    const auto integer = [&rows](const QString& field) {
        const TValue v = rows.Value(field);
        return v.IsNull() ? 0 : static_cast<int>(v.AsInteger());
    };
    QHash<qint64, QString> firstPlace;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Null means no barcode; such rows must not match each other.
        if (rows.Value(u"BarCode"_s).IsNull())
            continue;
        const qint64 barcode = rows.Value(u"BarCode"_s).AsInteger();
        if (const auto first = firstPlace.constFind(barcode); first != firstPlace.cend())
            return {rows.Bookmark(), *first};
        firstPlace.insert(barcode,
                          BarcodeInUseText(integer(u"MilkingUnit"_s), integer(u"Rack"_s), integer(u"Position"_s)));
    }
    return {};
}
