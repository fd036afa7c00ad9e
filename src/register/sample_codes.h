#pragma once

#include <QList>
#include <QString>

class TValue;

// Diverse codes ("diversekoder") of the milking list: they tell cow recording why a row has no
// sample or no yield, or that a vial needs a special analysis. `Code1` and `Code2` of a row hold
// the number; the grid, the pick lists and the listings show the text. The texts live only here.
namespace SampleCodes {

enum TSampleCode {
    DryOff = 2, // needs a date in Code1Date
    NurseCow = 4,
    ProductionDisturbance = 5, // "may not be milked" when the row has no yield
    HealthCertificate = 6,
    CowCard = 9,
    NotPregnant = 10,
    NoInsemination = 11,
    CowChart = 19,
    ConstructedContents = 20, // no analysis of this vial; set for vials marked empty
    MastitisAnalysis = 31,
    TankAnalysis1 = 44,  // first tank sample
    TankAnalysis2 = 48,  // second tank sample
    FirstTreatment = 71, // 71..79: treatments, each needs a date
    LastTreatment = 79,
};

// The text of a code as the grid shows it ("2 Sinläggning"); code 5 reads "5 Produktionsstörning"
// when the row's average yield is above 0, otherwise "5 Får ej mjölkas". Any other number gives an
// empty text.
QString CodeText(int code, double averageYield);
// The same for field values: an empty code (or one of another kind) gives an empty text; an empty
// yield counts as 0.
QString CodeText(const TValue& code, const TValue& averageYield);

// Whether a code needs a date in Code1Date (dry-off and the treatments).
bool IsDatedCode(int code);

} // namespace SampleCodes
