/*
 * Declares the widget side of the general pane, which works on a given page and a GlobalSettings
 * held by reference. It keeps pointers to the page's check boxes, pop-ups, key-code views, problem
 * labels, error label and name-token list. It also filters events of watched objects. Its private
 * helpers refresh the controls, size the token list, show the hot-key state and take the token
 * order.
 */
#pragma once

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace quorvel {

class GlobalSettings;
class QVKeyCodeView;

// The general pane ("global"): the application-wide settings of GlobalSettings as controls.
class GeneralPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralPane)

public:
    GeneralPane(QWidget *page, GlobalSettings &settings, QObject *parent = nullptr);

    // Both key-code views are handed out to callers, not only used inside the pane.
    QVKeyCodeView *keyCodeView() const { return m_keyCodeView; }
    QVKeyCodeView *keyCodeListView() const { return m_keyCodeListView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void fitTokenList();
    void showHotKeyState();
    void takeTokenOrder();

    // A reference member, so the GlobalSettings object must outlive this pane.
    GlobalSettings &m_settings;
    QCheckBox *m_startupItem;
    QCheckBox *m_showOnStart;
    QComboBox *m_menuDockState;
    QVKeyCodeView *m_keyCodeView;
    QVKeyCodeView *m_keyCodeListView;
    QLabel *m_newCallKeyProblem;
    QLabel *m_listKeyProblem;
    QLabel *m_hotKeysUnavailable;
    QComboBox *m_defaultPhoneApp;
    QLabel *m_errorText;
    QCheckBox *m_loadOnStart;
    QCheckBox *m_loadAfterCall;
    QCheckBox *m_deleteList;
    QLineEdit *m_deleteListDays;
    QCheckBox *m_showNewCalls;
    QCheckBox *m_showAbsentiaCalls;
    QListWidget *m_contactTokensOrder;
};

} // namespace quorvel
