#pragma once

#include "workflow/komm_inst.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QComboBox;
class QTabWidget;
class TGlobals;

// "Kommunikation": the communication settings, on the pages "Managementsystem" and
// "Direktkommunikation". Renders TKommInst and forwards the user's actions to it.
class TKommInstDlg : public QDialog, public TKommInstView
{
    Q_OBJECT
public:
    explicit TKommInstDlg(TGlobals& globals, QWidget* parent = nullptr);

    // Shows the dialog modally on the given page; true when the user closed it with OK. The
    // settings buttons of the fetch and send dialogs open it through here.
    static bool Execute(TGlobals& globals, QWidget* parent, TKommPage page = TKommPage::ManSys);

    // Selects a page without validating the one shown (before the dialog is shown).
    void SelectPage(TKommPage page);
    TKommPage ActivePage() const;
    TKommInst& Logic() { return m_logic; }

    // TKommInstView.
    QString Text(TKommControl control) const override;
    void SetText(TKommControl control, const QString& text) override;
    bool Checked(TKommControl control) const override;
    void SetChecked(TKommControl control, bool checked) override;
    void SetItems(TKommControl control, const QStringList& items) override;
    int ItemIndex(TKommControl control) const override;
    void SetItemIndex(TKommControl control, int index) override;
    void SetShown(TKommControl control, bool shown) override;
    void SetEnabled(TKommControl control, bool enabled) override;
    bool IsEnabled(TKommControl control) const override;
    void FocusAndSelect(TKommControl control) override;
    bool EditHerdFilter(bool* filter) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kControlCount = static_cast<int>(TKommControl::Password) + 1;

    void BuildManSysPage(QWidget* page);
    void BuildWebServicePage(QWidget* page);
    QLabel* AddLabel(QWidget* parent, TKommControl control, const QString& caption, const QRect& rect);
    QLineEdit* AddEdit(QWidget* parent, TKommControl control, const char* name, const QRect& rect);
    QComboBox* AddCombo(QWidget* parent, TKommControl control, const char* name, const QRect& rect);
    QWidget* Control(TKommControl control) const { return m_controls[static_cast<int>(control)]; }
    QLineEdit* Edit(TKommControl control) const;
    QComboBox* Combo(TKommControl control) const;
    void PageChanged(int index);
    void OkClicked();

    TKommInst m_logic;
    std::array<QWidget*, kControlCount> m_controls{};
    std::array<QLabel*, kControlCount> m_labels{};
    QTabWidget* pctPages = nullptr;
    int m_page = 0;
    bool m_switching = false;
    bool m_activated = false;
};
