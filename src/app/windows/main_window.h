#pragma once

#include <QWidget>

class QLabel;

// The program's window until the full wizard window replaces it: the title and the version label.
class TMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);

    // "Version " + product version + " (" + file version + ")".
    static QString VersionText();

    void BringToFront();

private:
    QLabel* m_version = nullptr;
};
