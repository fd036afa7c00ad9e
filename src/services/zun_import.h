#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TCursor;
class TGlobals;
struct TServiceDialog;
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

    // The methods of the method box `cboMetod`.
    enum TMethod { MethodDirect = 0, MethodChoosePath = 1 };
    // The start button "St&arta": the answer fetched from the service into "b86ca2.dat" in the data
    // folder (fetchFromService), or an answer file the user chooses, is read and counted (the
    // counts in CountLines()). "Det finns ingen data att hämta!" when there is no answer to read.
    // Returns DataFetched.
    bool Start(int method, const QString& dataFolder, const std::function<bool()>& fetchFromService,
               const QDate& testDate);
    // Fetches the herd's answer from the data service into "b86ca2.dat" in the data folder with the
    // settings' address, credentials, fetch function and method; the request (the record and CR LF)
    // is made for today.
    static bool FetchFromService(const TGlobals& globals, const QDate& today, const TServiceDialog& dialog);
    // The method box's item as the dialog stored it ("Import" / "Metod"; 0 when it is not there).
    static int StoredMethod(const QString& settingsFile);
    static bool StoreMethod(const QString& settingsFile, int method);
    // The counts memo `memInfo` after the last reading of Start; empty when Start read nothing.
    const QStringList& CountLines() const { return m_countLines; }

private:
    // One record; known tells whether its type is one of the four read. False when it cannot be
    // read. cows: cdsImpKk ordered by IDBONR.
    bool ReadLine(const QString& line, TCursor& cows, bool* known);

    TTestMilking& m_testMilking;
    bool m_dataFetched = false;
    bool m_readingFailed = false;
    QStringList m_countLines;
};
