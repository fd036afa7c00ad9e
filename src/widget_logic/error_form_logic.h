#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the text window's "Spara" writes: a plain text file for the farmer (or the support desk)
// holding the window's caption as its first line and then the list shown, in Windows-1252 with
// CR LF line ends like every text file of the program.
class TErrorFormLogic
{
public:
    // The save dialog's default extension and filter (Qt notation).
    static QString DefaultExtension() { return QStringLiteral("txt"); }
    static QString SaveFilter() { return QStringLiteral("Text files (*.txt)"); }

    // The file's bytes: the caption, then every line, each ended by CR LF. A line break inside a
    // line starts a new line; characters Windows-1252 lacks become '?'.
    static QByteArray SavedFileBytes(const QString& caption, const QStringList& lines);

    // The chosen name with ".txt" added when it names no extension ("Borttagna prov" ->
    // "Borttagna prov.txt"; "lista.csv" stays).
    static QString WithDefaultExtension(const QString& path);

    // Creates or replaces the file. An existing file is replaced only once every byte is written,
    // so a failed save never leaves half a list behind. Empty on success, else the platform's
    // error text.
    static QString WriteFile(const QString& path, const QByteArray& bytes);

    // The message shown when writing failed: the file and the platform's error text.
    static QString WriteErrorMessage(const QString& path, const QString& platformError);
};
