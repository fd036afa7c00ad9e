#pragma once

// A test milking without a window: the settings of a temporary data folder, the plain view, the
// main window's counterpart and stand-ins for the steps' dialogs.

#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "register/milking_tables.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "workflow/main_controller.h"
#include "workflow/milking_wizard.h"
#include "workflow/plain_main_view.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

// The fetch dialog of a test: runs `fill` on the import tables and answers `result`.
struct TFakeFetch final : TEventDataFetchDialog
{
    bool result = true;
    bool sevenDay = true;
    int calls = 0;
    std::function<void()> fill;
    // `fill` runs before the answer is given, so the import tables already hold its rows when the
    // caller goes on. It runs, and the mode is written, even when `result` is false.
    bool Execute(const QDate&, bool* sevenDayMode) override
    {
        ++calls;
        if (fill)
            fill();
        *sevenDayMode = sevenDay;
        return result;
    }
};

struct TFakeSend final : TSendDialog
{
    bool result = true;
    int calls = 0;
    bool Execute() override
    {
        ++calls;
        return result;
    }
};

struct TFakeKkFetch final : TKkFetchDialog
{
    // False at first, unlike in the other two fakes: a test that wants this dialog to succeed sets
    // it to true.
    bool result = false;
    int calls = 0;
    bool Execute(const QDate&) override
    {
        ++calls;
        return result;
    }
};

// One row of a list made by a test: TListRow(7).Pos(1).Yield(20.0).Id(1).
struct TListRow
{
    explicit TListRow(int cow)
        : cowId(cow)
    {}
    TListRow& Pos(int value)
    {
        position = value;
        return *this;
    }
    TListRow& Yield(double value)
    {
        yield = value;
        return *this;
    }
    TListRow& Bar(int value)
    {
        barcode = value;
        return *this;
    }
    TListRow& Code(int value)
    {
        code1 = value;
        return *this;
    }
    TListRow& Date(const QDate& value)
    {
        code1Date = value;
        return *this;
    }
    TListRow& Id(int value)
    {
        lastId = value;
        return *this;
    }
    // A row the list build made (from the fetched data).
    TListRow& Built()
    {
        imported = true;
        return *this;
    }

    int cowId = 0;
    std::optional<int> position; // a rack sample: unit 1, rack 1 and this position
    std::optional<double> yield;
    std::optional<int> barcode;
    std::optional<int> code1;
    QDate code1Date;
    int lastId = 0;
    bool imported = false;
};

class TWizardFixture
{
public:
    TWizardFixture()
    {
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
    }

    // Creates and activates the main window's counterpart with the dialogs of the test.
    void Start(bool testMode = false)
    {
        controller = std::make_unique<TMainController>(globals, view, testMode);
        auto f = std::make_unique<TFakeFetch>();
        auto s = std::make_unique<TFakeSend>();
        auto k = std::make_unique<TFakeKkFetch>();
        // The plain pointers are taken before the moves below empty the unique pointers. Another
        // call of Start points them at new fakes.
        fetch = f.get();
        send = s.get();
        kk = k.get();
        // The fakes are handed over before the two form events, so whatever those events start
        // already finds them.
        controller->Steps().SetFetchDialog(std::move(f));
        controller->Steps().SetSendDialog(std::move(s));
        controller->Steps().SetKkFetchDialog(std::move(k));
        controller->FormCreate();
        controller->FormActivate(TGlobals::GetProductVersion());
    }

    // A valid header: association 5, herd 123, the given kind and order, test date 2024-03-15,
    // home consumption for February.
    void SetHeader(bool ordinary, bool after)
    {
        THeaderValues& h = view.Header();
        h.forNr = QStringLiteral("5");
        h.besNr = QStringLiteral("123");
        h.testMilkingMode = ordinary ? 0 : 1;
        h.scanOrder = after ? 1 : 0;
        h.testDate = QDate(2024, 3, 15);
        h.noAnalyzesLastMonth = false;
        h.hfMan1 = 2;
        h.hfKg1 = QStringLiteral("100");
        h.hfMan2 = -1;
        h.hfKg2.clear();
    }

    void AddRow(const TListRow& row)
    {
        TCursor& data = controller->TestMilking().cdsData;
        data.Append();
        if (row.cowId > TTestMilking::MaxCowId)
            TTestMilking::AssignTankSampleCowId(data, row.cowId);
        else
            data.Field(QStringLiteral("CowId")).SetInteger(row.cowId);
        if (row.position) {
            data.Field(QStringLiteral("MilkingUnit")).SetFloat(1);
            data.Field(QStringLiteral("Rack")).SetInteger(1);
            data.Field(QStringLiteral("Position")).SetInteger(*row.position);
        }
        if (row.yield)
            data.Field(QStringLiteral("AverageYield")).SetFloat(*row.yield);
        if (row.barcode)
            data.Field(QStringLiteral("BarCode")).SetInteger(*row.barcode);
        if (row.code1)
            data.Field(QStringLiteral("Code1")).SetInteger(*row.code1);
        if (row.code1Date.isValid())
            data.Field(QStringLiteral("Code1Date")).SetDate(row.code1Date);
        data.Field(QStringLiteral("LastId")).SetInteger(row.lastId);
        data.Field(QStringLiteral("Imported")).SetBoolean(row.imported);
        data.Post();
    }

    // A 7-day average row of the management system's answer.
    void AddAverage(int cowId, const QDate& day, double yield)
    {
        TCursor& mlk = controller->TestMilking().cdsImpMlk;
        mlk.Append();
        mlk.Field(QStringLiteral("KDHANDTYP")).SetInteger(12);
        mlk.Field(QStringLiteral("IDLOPNR")).SetFloat(cowId);
        // The identity follows from the number: cow 7 gets "SE-123-7", with the herd number that
        // SetHeader enters.
        mlk.Field(QStringLiteral("IDFODID")).SetString(QStringLiteral("SE-123-%1").arg(cowId));
        mlk.Field(QStringLiteral("DAMJLKN")).SetDate(day);
        mlk.Field(QStringLiteral("VIMLK")).SetFloat(yield);
        mlk.Post();
    }

    TWizardStateMachine& StepCounter() { return controller->StepCounter(); }
    TTestMilkingWizard& Steps() { return controller->Steps(); }
    TTestMilking& Milking() { return controller->TestMilking(); }

    // Members are built from top to bottom and destroyed in reverse, so the environment exists
    // before the settings are created in it, and the controller goes before the settings and the
    // view it was given.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    TPlainMainView view;
    std::unique_ptr<TMainController> controller;
    TFakeFetch* fetch = nullptr;
    TFakeSend* send = nullptr;
    TFakeKkFetch* kk = nullptr;
};
