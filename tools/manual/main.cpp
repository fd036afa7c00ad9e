// dravik-manual: builds the manual "Bruksanvisning" from its Markdown sources (docs/manual) into
// HTML pages, one per source file, each with the manual's title and a link back to its contents.
// Qt's own Markdown reader does the conversion; a heading may end with "{#name}" to be a section
// a link can point to ("support.html#kontrollen"). The pictures are not copied here: the build
// renders them into the output's folder "bilder" with dravik-screenshots.
// Usage: dravik-manual SOURCE_FOLDER OUTPUT_FOLDER
//        dravik-manual --picture PAGE.html OUT.png   (a built page as Qt's text browser draws it,
//                                                     for review)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBrowser>
#include <QTextDocument>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

const QString kStyle =
    u"body { font-family: sans-serif; max-width: 52em; margin: 1em auto; padding: 0 1em; "
    u"line-height: 1.45; color: #222; }\n"
    u"img { max-width: 100%; border: 1px solid #ccc; margin: 0.5em 0; }\n"
    u"table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: 0.3em 0.5em; }\n"
    u"nav { font-size: 0.9em; border-bottom: 1px solid #ccc; padding-bottom: 0.3em; }\n"_s;

// The source's "{#name}" section names, in the order of its headings (empty for a heading
// without one), taken out of the text.
QStringList TakeSectionNames(QString& markdown)
{
    static const QRegularExpression heading(u"^(#{1,6} .*?)(?:\\s*\\{#([A-Za-z0-9_-]+)\\})?\\s*$"_s,
                                            QRegularExpression::MultilineOption);
    QStringList names;
    QString out;
    qsizetype last = 0;
    for (auto it = heading.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += markdown.mid(last, m.capturedStart() - last) + m.captured(1);
        names << m.captured(2);
        last = m.capturedEnd();
    }
    markdown = out + markdown.mid(last);
    return names;
}

// The body of Qt's HTML, its headings given their section names.
QString Body(const QString& html, const QStringList& names)
{
    const qsizetype start = html.indexOf(u'>', html.indexOf(u"<body"_s)) + 1;
    QString body = html.mid(start, html.lastIndexOf(u"</body>"_s) - start);
    static const QRegularExpression open(u"<h([1-6])([^>]*)>"_s);
    QString out;
    qsizetype last = 0;
    qsizetype n = 0;
    for (auto it = open.globalMatch(body); it.hasNext(); ++n) {
        const QRegularExpressionMatch m = it.next();
        const QString name = names.value(n);
        out += body.mid(last, m.capturedStart() - last) + u"<h"_s + m.captured(1)
            + (name.isEmpty() ? QString() : u" id=\""_s + name + u'"') + m.captured(2) + u'>';
        last = m.capturedEnd();
    }
    out += body.mid(last);
    // Qt's inline layout of the blocks gives way to the manual's style sheet; the character
    // formats (bold, code) stay.
    static const QRegularExpression blockStyle(u"<(h[1-6]|p|ul|ol|li|table|tr|td|th)([^>]*?) style=\"[^\"]*\""_s);
    out.replace(blockStyle, u"<\\1\\2"_s);
    return out;
}

bool Write(const QString& path, const QString& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

int Picture(const QString& page, const QString& picture)
{
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
    browser.resize(1000, 900);
    browser.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const bool ok = browser.grab().save(picture);
    std::cout << (ok ? "wrote " : "FAILED ") << picture.toStdString() << std::endl;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--picture")
        return Picture(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc != 3) {
        std::cerr << "usage: dravik-manual SOURCE_FOLDER OUTPUT_FOLDER\n"
                     "       dravik-manual --picture PAGE.html OUT.png"
                  << std::endl;
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(output.path());
    const QStringList pages = source.entryList({u"*.md"_s}, QDir::Files, QDir::Name);
    if (pages.isEmpty()) {
        std::cerr << "dravik-manual: no pages in " << source.path().toStdString() << std::endl;
        return 1;
    }
    for (const QString& page : pages) {
        QFile file(source.filePath(page));
        if (!file.open(QIODevice::ReadOnly)) {
            std::cerr << "dravik-manual: cannot read " << file.fileName().toStdString() << std::endl;
            return 1;
        }
        QString markdown = QString::fromUtf8(file.readAll());
        const QStringList names = TakeSectionNames(markdown);
        static const QRegularExpression firstHeading(u"^# (.+)$"_s, QRegularExpression::MultilineOption);
        const QString title = firstHeading.match(markdown).captured(1).trimmed();
        QTextDocument document;
        document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        const QString nav = page == u"index.md"_s
            ? QString()
            : u"<nav><a href=\"index.html\">Bruksanvisning för Dravik</a> – innehåll</nav>\n"_s;
        const QString html = u"<!DOCTYPE html>\n<html lang=\"sv\">\n<head>\n<meta charset=\"utf-8\">\n<title>"_s
            + title.toHtmlEscaped() + u" – Dravik</title>\n<style>\n"_s + kStyle + u"</style>\n</head>\n<body>\n"_s
            + nav + Body(document.toHtml(), names) + u"\n</body>\n</html>\n"_s;
        const QString target = output.filePath(QFileInfo(page).completeBaseName() + u".html"_s);
        if (!Write(target, html)) {
            std::cerr << "dravik-manual: cannot write " << target.toStdString() << std::endl;
            return 1;
        }
    }
    std::cout << "dravik-manual: " << pages.size() << " pages in " << output.path().toStdString() << std::endl;
    return 0;
}
