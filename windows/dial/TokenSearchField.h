#pragma once

#include "TokenSearchFieldDelegate.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace quorvel {

class PhoneEntriesController;
class ResultChildWindow;

// The number field with contact search: typing filters the phone index into a list under the
// field; arrows move through it, Return or Tab or leaving the field chooses the selected entry,
// Escape clears the field. A chosen entry, or a typed number once the field is left, becomes
// the field's token, which shows the person's name and has a menu of the person's numbers.
class TokenSearchField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TokenSearchField)

public:
    explicit TokenSearchField(QWidget *parent = nullptr);
    ~TokenSearchField() override;

    void setDelegate(TokenSearchFieldDelegate *delegate) { m_delegate = delegate; }
    void setResultsController(PhoneEntriesController *controller);
    PhoneEntriesController *resultsController() const;
    ResultChildWindow *childWindow() const { return m_childWindow.get(); }

    // The token: one element (an entry's unique id or a text), or empty while the user types.
    QStringList objectValue() const { return m_objectValue; }
    void setObjectValue(const QStringList &value);
    bool hasToken() const { return !m_objectValue.isEmpty(); }
    QString tokenDisplayString() const { return m_tokenDisplay; }

    // Sets the text and filters again.
    void setStringValue(const QString &text);

    void textDidChange();
    void selectAction();
    void selectOrSendAction();
    // Ends the edit as leaving the field does: the selected entry, or else the typed text,
    // becomes the token.
    void commitEditing();
    // The token's menu as it would open now; nullptr without a token.
    std::unique_ptr<QMenu> tokenMenu();

signals:
    // Return was pressed: the field's action.
    void action();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void clearToken();
    QRect tokenRect() const;

    TokenSearchFieldDelegate *m_delegate = nullptr;
    QPointer<PhoneEntriesController> m_controller;
    std::unique_ptr<ResultChildWindow> m_childWindow;
    QStringList m_objectValue;
    QString m_tokenDisplay;
};

} // namespace quorvel
