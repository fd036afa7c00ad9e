#pragma once

#include "dataset/cursor.h"
#include "dataset/table.h"

#include <QList>
#include <QString>

#include <memory>

using namespace Qt::StringLiterals;

// A small milking list: rows added as LastId 1..4 with the cows 30, 5, 17 and 8, each with an
// eight-digit barcode; indexes as the real list has them. The cursor starts in "Primary" order
// on cow 5.
struct TSmallList
{
    std::shared_ptr<TTable> table = std::make_shared<TTable>(u"cdsData"_s);
    TCursor cursor;

    TSmallList()
    {
        table->AddField(u"LastId"_s, TFieldType::Integer);
        table->AddField(u"CowId"_s, TFieldType::Integer);
        table->AddField(u"BarCode"_s, TFieldType::Integer);
        table->AddIndex({u"Primary"_s, u"LastId;CowId"_s, {}, true, false});
        table->AddIndex({u"CowId"_s, u"CowId"_s, {}, false, false});
        table->AddIndex({u"BarCode"_s, u"BarCode"_s, {}, false, false});
        cursor.CloneCursor(TCursor(table), true);
        const int rows[][3] = {{1, 30, 11111111}, {2, 5, 22222222}, {3, 17, 33333333}, {4, 8, 44444444}};
        for (const auto& row : rows) {
            cursor.Append();
            cursor.Field(u"LastId"_s).SetInteger(row[0]);
            cursor.Field(u"CowId"_s).SetInteger(row[1]);
            cursor.Field(u"BarCode"_s).SetInteger(row[2]);
            cursor.Post();
        }
        cursor.SetIndexName(u"Primary"_s);
        cursor.First();
        cursor.Next();
    }

    int CurrentCow() const { return static_cast<int>(cursor.Value(u"CowId"_s).AsInteger()); }

    // The cows in the cursor's order, read without moving it.
    QList<int> Order() const
    {
        QList<int> cows;
        for (int rank = 0; rank < cursor.RecordCount(); ++rank)
            cows.append(static_cast<int>(cursor.RecordAt(rank).Value(u"CowId"_s).AsInteger()));
        return cows;
    }
};
