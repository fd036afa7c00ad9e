#include "mansys/adis_scan.h"

#include "mansys/dd_items.h"

namespace {

// The entities whose records the program keeps from an ordinary answer and whose layout must be
// known before their values arrive.
constexpr std::array<int, 3> kOrderedEntities = {55051, 55042, 55043};
constexpr int kHeaderEntity = 990001;

} // namespace

void TAdisScan::AddLine(qsizetype index, QStringView line)
{
    const TAdisLineCode code = TAdis::LineCode(line);
    ++m_lineCount;
    ++m_codeCounts[static_cast<int>(code)];

    switch (code) {
    case TAdisLineCode::DH: m_lastDh = index; break;
    case TAdisLineCode::VH:
        m_lastVh = index;
        if (m_firstVh < 0)
            m_firstVh = index;
        break;
    case TAdisLineCode::DN: m_lastDn = index; break;
    case TAdisLineCode::VN:
        if (m_firstVn < 0)
            m_firstVn = index;
        break;
    default: return;
    }

    const int entity = TAdis::EntityNumber(line);
    if (entity < 0 || TDDEventItems::EntityKindOfNumber(entity) == kdNoEntity)
        return;
    TEntityLines& lines = m_entities[entity];
    if (code == TAdisLineCode::DH || code == TAdisLineCode::DN) {
        if (lines.firstDefinition < 0)
            lines.firstDefinition = index;
    } else if (lines.firstValue < 0) {
        lines.firstValue = index;
    }
}

TAdisScan TAdisScan::Scan(const QStringList& lines)
{
    TAdisScan scan;
    for (qsizetype i = 0; i < lines.size(); ++i)
        scan.AddLine(i, lines[i]);
    return scan;
}

TAdisScan::TFault TAdisScan::Fault() const
{
    // 1. A header section: definition and values, the values last.
    if (m_lastDh < 0 || m_lastVh < 0 || m_lastDh >= m_lastVh)
        return TFault::HeaderLines;
    // 2. The peer reported a fault of its own.
    if (CountOf(TAdisLineCode::Failure) > 0)
        return TFault::FailureLine;
    // 3. Normal-section definitions follow the header values.
    if (m_lastDn >= 0 && (m_firstVh < 0 || m_firstVh >= m_lastDn))
        return TFault::NoValueBeforeLastDn;
    // 4. The header entity is defined, then given, and before the kept entities are defined.
    const TEntityLines header = EntityLines(kHeaderEntity);
    if (header.firstDefinition < 0 || header.firstValue < 0 || header.firstDefinition >= header.firstValue)
        return TFault::HeaderOrder;
    for (int entity : kOrderedEntities) {
        const TEntityLines lines = EntityLines(entity);
        if (lines.firstDefinition >= 0 && header.firstValue >= lines.firstDefinition)
            return TFault::HeaderOrder;
    }
    // 5. A defined entity is defined before its values. Values of an entity without any
    //    definition are rejected one by one on import instead.
    for (int entity : kOrderedEntities) {
        const TEntityLines lines = EntityLines(entity);
        if (lines.firstValue >= 0 && lines.firstDefinition >= 0 && lines.firstDefinition > lines.firstValue)
            return TFault::DefinitionAfterValues;
    }
    return TFault::None;
}
