/*
 * Builds the bytes of a saved list, completes the file name and replaces the target through a
 * temporary file, reporting failure as text. The functions share no state; the caller carries name
 * and bytes from one to the next.
 */
#include "widget_logic/error_form_logic.h"

#include "platform/code_page.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

QByteArray TErrorFormLogic::SavedFileBytes(const QString& caption, const QStringList& lines)
{
    // CR LF must stand first: with a lone CR tried before it, "a\r\nb" would split twice and gain
    // an empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QByteArray bytes = TCodePage::FromUnicode(caption) + QByteArrayLiteral("\r\n");
    for (const QString& line : lines) {
        for (const QString& part : line.split(lineBreak))
            bytes += TCodePage::FromUnicode(part) + QByteArrayLiteral("\r\n");
    }
    return bytes;
}

QString TErrorFormLogic::WithDefaultExtension(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + DefaultExtension();
}

QString TErrorFormLogic::WriteFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    // Without the fallback, open fails where no temporary file can be made, instead of writing
    // straight over the old file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(bytes) != bytes.size()) {
        // Fetched before cancelWriting, which sets an error of its own.
        const QString error = out.errorString();
        out.cancelWriting();
        return error;
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

QString TErrorFormLogic::WriteErrorMessage(const QString& path, const QString& platformError)
{
    return QStringLiteral("Kan inte skapa filen %1\r%2").arg(QDir::toNativeSeparators(path), platformError);
}
