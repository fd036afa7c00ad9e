/*
 * Checks the eight digits read from a vial, turns them into the number stored in the milking list,
 * and looks for numbers already taken. A scanned code must pass the check digit and the zero test
 * before its number is handed on. The search for a used number covers the scan list and the table
 * and shows the message itself; the search for a doubled one only returns the row and the text.
 */
#include "register/barcode.h"

#include "foundation/utils.h"
#include "register/milking_tables.h"

#include <QHash>

using namespace Qt::StringLiterals;

bool CheckBarcode(const QString& text)
{
    // The length is tested first, since the code below reads all eight positions without a bounds
    // check.
    if (text.size() != kBarcodeLength)
        return false;
    int sum = 0;
    for (int i = 0; i < kBarcodeLength; ++i) {
        if (!text.at(i).isDigit())
            return false;
        if (i < kBarcodeLength - 1)
            sum += text.at(i).digitValue() * (i % 2 == 0 ? 3 : 1);
    }
    // For 12345670 the weighted sum is 3+2+9+4+15+6+21 = 60; the outer mod 10 turns 10 - 0 into
    // check digit 0.
    return (10 - sum % 10) % 10 == text.at(kBarcodeLength - 1).digitValue();
}

int BarcodeNumber(const QString& text)
{
    // Leading zeros vanish with the check digit: 00000017 gives 1.
    return text.left(kBarcodeLength - 1).toInt();
}

std::optional<int> CheckedBarcodeNumber(const QString& text)
{
    // All zeros pass this check (sum 0, check digit 0), so the number 0 needs its own test below.
    if (!CheckBarcode(text)) {
        ShowMessageDialog(u"Fel checksumma på streckkoden!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return std::nullopt;
    }
    // 0 stands for "no barcode" in the scan list: "00000000" is no vial's code.
    if (BarcodeNumber(text) == 0) {
        ShowMessageDialog(u"Felaktig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return std::nullopt;
    }
    return BarcodeNumber(text);
}

void ReportIncompleteBarcode()
{
    ShowMessageDialog(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK);
}

QString BarcodeInUseText(int milkingUnit, int rack, int position)
{
    QString text = u"Streckkoden är redan använd!"_s;
    if (milkingUnit > 0 && rack > 0 && position > 0)
        text += u"\r\rEnhet %1 kassett %2 position %3"_s.arg(milkingUnit).arg(rack).arg(position);
    return text;
}

void ReportBarcodeInUse(int milkingUnit, int rack, int position)
{
    ShowMessageDialog(BarcodeInUseText(milkingUnit, rack, position), TMsgDlgType::Error, TMsgDlgBtn::OK);
}

bool BarcodeUsed(const TTestMilking& testMilking, int number)
{
    // Without a scan list the table alone decides.
    if (const TScanList* samples = testMilking.ScanList()) {
        for (const TScanSample& sample : *samples) {
            if (sample.barCode == number) {
                ReportBarcodeInUse(sample.milkingUnit, sample.rack, sample.position);
                return true;
            }
        }
    }
    TCursor rows(testMilking.cdsData.TablePtr());
    rows.SetIndexName(ListField::BarCode);
    if (!rows.FindKey({TValue::FromInteger(number)}))
        return false;
    // A null place field reads as 0, which makes the message leave out the place.
    const auto integer = [&rows](const QString& field) {
        const TValue value = rows.Value(field);
        return value.IsNull() ? 0 : static_cast<int>(value.AsInteger());
    };
    ReportBarcodeInUse(integer(ListField::MilkingUnit), integer(ListField::Rack), integer(ListField::Position));
    return true;
}

TDoubledBarcode FindDoubledBarcode(const TCursor& list)
{
    TCursor rows;
    rows.CloneCursor(list, true);
    rows.SetFilter(QString());
    rows.SetFiltered(false);
    rows.SetIndexFieldNames(u"LastId;MilkingUnit;Rack;Position;CowId"_s);
    const auto integer = [&rows](const QString& field) {
        const TValue v = rows.Value(field);
        return v.IsNull() ? 0 : static_cast<int>(v.AsInteger());
    };
    QHash<qint64, QString> firstPlace;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Rows without a barcode are skipped, or the second of them would count as a double.
        if (rows.Value(ListField::BarCode).IsNull())
            continue;
        const qint64 barcode = rows.Value(ListField::BarCode).AsInteger();
        if (const auto first = firstPlace.constFind(barcode); first != firstPlace.cend())
            return {rows.Bookmark(), *first};
        // The text is made now, while the cursor still stands on the first row that holds the
        // code.
        firstPlace.insert(
            barcode,
            BarcodeInUseText(integer(ListField::MilkingUnit), integer(ListField::Rack), integer(ListField::Position)));
    }
    return {};
}
