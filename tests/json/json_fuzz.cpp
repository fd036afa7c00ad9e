// libFuzzer target of the JSON model: arbitrary bytes (Windows-1252 text) are parsed as a document;
// a document that parses is written back, and that text must parse again and be written the same.
// Every value's typed getters run too (their conversion errors are expected, crashes are not).

#include "json/json.h"
#include "platform/code_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Visit(TJsonValue& value);

void VisitArray(const TJsonArray& array)
{
    for (int i = 0; i < array.ValueCount(); ++i)
        Visit(array.ValueAt(i));
}

void VisitObject(const TJsonObject& object)
{
    for (int i = 0; i < object.PairCount(); ++i)
        Visit(object.PairAt(i).PairValue());
}

template <class Getter>
void Try(Getter getter)
{
    try {
        getter();
    } catch (const EDravikError&) {}
}

void Visit(TJsonValue& value)
{
    Try([&] { value.GetText(); });
    Try([&] { value.GetNumber(); });
    Try([&] { value.GetInteger(); });
    Try([&] { value.GetBoolean(); });
    Try([&] { value.GetDateTime(); });
    if (value.ObjectValue())
        VisitObject(*value.ObjectValue());
    if (value.ArrayValue())
        VisitArray(*value.ArrayValue());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = TCodePage::ToUnicode(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TJson json;
    try {
        json.ParseText(text);
    } catch (const EDravikError&) {
        return 0;
    }
    if (json.ObjectRoot())
        VisitObject(*json.ObjectRoot());
    if (json.ArrayRoot())
        VisitArray(*json.ArrayRoot());
    const QString written = json.WriteText();
    TJson again;
    try {
        again.ParseText(written);
    } catch (const EDravikError&) {
        std::abort(); // the model cannot read its own output
    }
    if (again.WriteText() != written)
        std::abort(); // writing is not stable
    return 0;
}
