#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TTestMilking;

// The widget-free counterpart of the cow-recording fetch dialog `TZunImportDlg` ("Hämta från
// kokontrollen"): the request record sent to the data service, the reading of its answer
// "b86ca2.dat" into cdsImpKk (one row per cow) and the category counts shown afterwards.
class TZunImport
{
public:
    explicit TZunImport(TTestMilking& testMilking);

    static QString RequestFileName() { return QStringLiteral("b86001.dat"); }
    static QString AnswerFileName() { return QStringLiteral("b86ca2.dat"); }

    // The 133-character request record for the herd (without its line end): every cow of the herd
    // as the service knows it today, with its history back 99 years.
    static QString RequestRecord(int forNr, int besNr, const QDate& today);

    // Reads an answer file into cdsImpKk, emptied first: "012" header, "010" cow, "007" category
    // and "009" departure of a cow read before; other record types are skipped. A record of these
    // types that cannot be read stops the reading with "Fel vid inläsning av kokontrolldata!"; the
    // cows read before it stay. Returns the outcome of the last record of a known type (false
    // when there was none or the file could not be read). Sets DataFetched.
    bool ReadAnswerFile(const QString& path);
    bool DataFetched() const { return m_dataFetched; }
    // The last reading stopped at a record it could not read (and said so).
    bool ReadingFailed() const { return m_readingFailed; }

    // The lines of the counts memo `memInfo`: the cows of cdsImpKk per category, for the test
    // date (invalid: today).
    QStringList ImportCountLines(const QDate& testDate);

private:
    bool ReadLine(const QString& line, bool* known);

    TTestMilking& m_testMilking;
    bool m_dataFetched = false;
    bool m_readingFailed = false;
};
