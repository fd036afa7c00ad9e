#pragma once

// The first pass over an ADIS answer: every line is classified, the lines that the acceptance
// rules look at are noted, and the rules decide whether the answer may be imported at all. An
// answer that is not accepted imports nothing (a half-understood answer could store records read
// with the wrong layout).

#include "mansys/adis_syntax.h"

#include <QHash>
#include <QStringList>

#include <array>

class TAdisScan
{
public:
    // The first rule that an answer breaks; None when it is accepted.
    enum class TFault : quint8 {
        None,
        HeaderLines,          // no "DH" or no "VH" line, or the last "DH" is not before the last "VH"
        FailureLine,          // a line begins with "F"
        NoValueBeforeLastDn,  // "DN" lines, but no "VH" line before the last of them
        HeaderOrder,          // header not defined before its values, or its values not before the
                              // definitions of the body-condition, 7-day and milking entities
        DefinitionAfterValues // one of those three entities has values before its definition
    };

    // Where one entity first appears; -1 for none. Line indexes count from 0.
    struct TEntityLines
    {
        qsizetype firstDefinition = -1; // first "DH"/"DN" line carrying the entity
        qsizetype firstValue = -1;      // first "VH"/"VN" line carrying the entity
    };

    TAdisScan() = default;

    // Every line of an answer, in file order.
    static TAdisScan Scan(const QStringList& lines);

    TFault Fault() const;
    bool Accepted() const { return Fault() == TFault::None; }

    qsizetype LineCount() const { return m_lineCount; }
    qsizetype CountOf(TAdisLineCode code) const { return m_codeCounts[static_cast<int>(code)]; }
    qsizetype ValueLineCount() const { return CountOf(TAdisLineCode::VN); }
    qsizetype FirstValueLine() const { return m_firstVn; } // first "VN" line, -1 for none
    // Lines of an entity that the program knows; entities it does not know are not tracked.
    TEntityLines EntityLines(int entityNumber) const { return m_entities.value(entityNumber); }

private:
    void AddLine(qsizetype index, QStringView line);

    qsizetype m_lineCount = 0;
    std::array<qsizetype, 13> m_codeCounts{};
    qsizetype m_lastDh = -1;
    qsizetype m_lastVh = -1;
    qsizetype m_firstVh = -1;
    qsizetype m_lastDn = -1;
    qsizetype m_firstVn = -1;
    QHash<int, TEntityLines> m_entities;
};
