/*
 * Fills tables with made-up rows for the table engine's benchmarks. Each maker defines the fields,
 * collects the rows in a vector and hands them over in one ReplaceRows call. The random generators
 * have fixed seeds, so every run measures the same data; an added or removed draw changes the
 * values after it. Cells are set by position, so the numbers must follow the order of the fields.
 */
#include "dataset_bench_data.h"

#include "register/milking_tables.h"

#include <QDate>
#include <QTime>

#include <random>

using namespace Qt::StringLiterals;

std::shared_ptr<TTable> MakeImportedMilkings(int rows, int cows)
{
    auto t = std::make_shared<TTable>(u"cdsImpMlk"_s);
    t->AddField(u"DAIMPORT"_s, TFieldType::Date);
    t->AddField(u"DAMJLKN"_s, TFieldType::Date);
    t->AddField(u"DAOVERF"_s, TFieldType::Date);
    t->AddField(u"FELTEXT"_s, TFieldType::Text, 40);
    t->AddField(u"IDFODID"_s, TFieldType::Text, 16);
    t->AddField(u"IDLOPNR"_s, TFieldType::Float);
    t->AddField(u"IDNUMMER"_s, TFieldType::Float);
    t->AddField(u"IDPROVKNR"_s, TFieldType::Integer);
    t->AddField(u"IDUNITNR"_s, TFieldType::Integer);
    t->AddField(u"IDRACKNR"_s, TFieldType::Integer);
    t->AddField(u"IDPROVKPOS"_s, TFieldType::Integer);
    t->AddField(u"KDHANDTYP"_s, TFieldType::Integer);
    t->AddField(u"KDSTMJLKN"_s, TFieldType::Integer);
    t->AddField(u"TIMJLKN"_s, TFieldType::Text, 6);
    t->AddField(u"TIMLKDUR"_s, TFieldType::Text, 6);
    t->AddField(u"VIMLK"_s, TFieldType::Float);

    std::mt19937 random(2024);
    const QDate today(2024, 3, 15);
    // Four rows a cow make a day, so cows must be above zero when rows are asked for. With 2000
    // cows a day has 8000 rows, and 150000 rows reach back to day 18 (2024-02-26), which is only
    // three quarters full.
    const int perDay = cows * 4;
    std::vector<std::vector<TValue>> data;
    data.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const int day = i / perDay;
        const int cow = static_cast<int>(random() % static_cast<unsigned>(cows)) + 1;
        // Spreads the day's rows evenly over 24 hours: with 2000 cows, row 4000 of a day falls at
        // 43200 s, 12:00:00. Multiplying first keeps the precision, and the product fits an int up
        // to 6214 cows.
        const int seconds = (i % perDay) * 86400 / perDay;
        // Only the newest day has samples, on about a third of its rows; for older days the short
        // circuit skips the draw.
        const bool sampled = day == 0 && random() % 3 == 0;
        // Sized to all fields at once; positions not assigned below keep a default TValue.
        std::vector<TValue> row(static_cast<std::size_t>(t->FieldCount()));
        row[0] = TValue::FromDate(today.addDays(1));
        row[1] = TValue::FromDate(today.addDays(-day));
        row[4] = TValue::FromText(u"SE-055034-%1"_s.arg(cow, 4, 10, QLatin1Char('0')));
        row[5] = TValue::FromFloat(cow);
        row[8] = TValue::FromInteger(1 + cow % 4);
        // Racks hold 60 positions and their numbers start again after 20: a sampled row 125 gets
        // rack 3, position 6. Zero in both marks a row without a sample, which the benchmark
        // filter on IDRACKNR and IDPROVKPOS leaves out.
        row[9] = TValue::FromInteger(sampled ? 1 + (i / 60) % 20 : 0);
        row[10] = TValue::FromInteger(sampled ? 1 + i % 60 : 0);
        row[11] = TValue::FromInteger(i % 50 == 0 ? 12 : 13);
        row[12] = TValue::FromInteger(random() % 20 == 0 ? 1 : 0);
        row[13] = TValue::FromText(QTime(0, 0).addSecs(seconds).toString(u"HHmmss"_s));
        // Six digits in the form HHmmss, from 5:00 to 9:59 minutes: draws of 2 and 42 give
        // "000742".
        row[14] = TValue::FromText(u"000%1%2"_s.arg(static_cast<int>(5 + random() % 5))
                                       .arg(static_cast<int>(random() % 60), 2, 10, QLatin1Char('0')));
        row[15] = TValue::FromFloat(static_cast<double>(50 + random() % 250) / 10.0);
        data.push_back(std::move(row));
    }
    t->ReplaceRows(std::move(data));
    return t;
}

std::shared_ptr<TTable> MakeBenchMilkingList(int rows)
{
    // The milking list exactly as the program defines it.
    auto t = TTestMilking::CreateDataTable();

    std::mt19937 random(15);
    std::vector<std::vector<TValue>> data;
    for (int i = 0; i < rows; ++i) {
        const double yield = static_cast<double>(50 + random() % 250) / 10.0;
        // The fields come from CreateDataTable, so a change of their order there must be followed
        // in the positions here.
        std::vector<TValue> row(static_cast<std::size_t>(t->FieldCount()));
        row[0] = TValue::FromInteger(1 + i % 9999);
        row[1] = TValue::FromDate(QDate(2024, 3, 15));
        // Rows are 17 s apart and wrap at midnight; a list of 5000 rows ends at 84983 s, still
        // within the day.
        row[2] = TValue::FromTime(QTime(0, 0).addSecs(i * 17 % 86400));
        row[3] = TValue::FromTime(QTime(0, 6).addSecs(static_cast<int>(random() % 300)));
        row[4] = TValue::FromFloat(1 + i % 4);
        row[5] = TValue::FromInteger(1 + i / 60);
        row[6] = TValue::FromInteger(1 + i % 60);
        row[7] = TValue::FromFloat(yield / 2);
        row[8] = TValue::FromFloat(yield);
        row[9] = TValue::FromInteger(0);
        row[10] = TValue::FromInteger(1);
        row[11] = TValue::FromInteger(1000000 + i);
        // Every 25th row, starting with the first, gets this pair of values; the others keep the
        // default.
        if (i % 25 == 0) {
            row[12] = TValue::FromInteger(2);
            row[13] = TValue::FromDate(QDate(2024, 3, 1));
        }
        row[15] = TValue::FromText(i % 10 == 0 ? u"Saknar 24 tim avkastning"_s : QString());
        row[16] = TValue::FromInteger(i + 1);
        // Only the result after the equals sign varies, and it matches the yield in position 8.
        row[17] = TValue::FromText(u"(12,3+10,1)/(10,5+11,2)*24=%1"_s.arg(yield));
        row[18] = TValue::FromTime(QTime(0, 0).addSecs((i * 17 + 400) % 86400));
        row[19] = TValue::FromBoolean(false);
        row[20] = TValue::FromBoolean(false);
        row[21] = TValue::FromBoolean(i % 97 == 0);
        row[22] = TValue::FromBoolean(true);
        data.push_back(std::move(row));
    }
    t->ReplaceRows(std::move(data));
    return t;
}

// With rows 0 the table still has its fields and index, which is how the append benchmark starts.
std::shared_ptr<TTable> MakeMilkingDetails(int rows, int cows)
{
    auto t = std::make_shared<TTable>(u"cdsMilkings"_s);
    t->AddField(u"CowId"_s, TFieldType::Integer).SetRequired(true);
    t->AddField(u"Yield"_s, TFieldType::Float);
    t->AddField(u"MilkingDateTime"_s, TFieldType::DateTime);
    t->AddField(u"PrevMilkingDateTime"_s, TFieldType::DateTime);
    t->AddIndex({u"CowId"_s, u"CowId"_s});
    std::mt19937 random(7);
    std::vector<std::vector<TValue>> data;
    for (int i = 0; i < rows; ++i) {
        // UTC keeps the 7 s steps free of clock changes. The previous milking is simply set 10
        // hours earlier, not looked up among the cow's other rows: row 0 gets 2024-03-09 14:00.
        const QDateTime at(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC);
        data.push_back({TValue::FromInteger(1 + static_cast<int>(random() % static_cast<unsigned>(cows))),
                        TValue::FromFloat(static_cast<double>(random() % 200) / 10.0),
                        TValue::FromDateTime(at.addSecs(i * 7)), TValue::FromDateTime(at.addSecs(i * 7 - 36000))});
    }
    t->ReplaceRows(std::move(data));
    return t;
}
