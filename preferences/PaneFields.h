#pragma once

#include "QVPreferencesController.h"

class QLineEdit;
class QWidget;

namespace quorvel {

// Ties the text fields of a pane to the controller's field texts: typing goes to the
// controller, its texts come back into the fields, and a field of the wrong form is marked.
class PaneFields final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaneFields)

public:
    explicit PaneFields(QVPreferencesController &controller, QObject *parent = nullptr);

    void bind(QLineEdit *edit, QVPreferencesController::Field field);
    // Every bound field shows the controller's text again.
    void refresh();
    // The labels, buttons, boxes and tabs whose text is a string key show the localized text.
    static void localizeTexts(QWidget *root);

private:
    void show(QLineEdit *edit, QVPreferencesController::Field field);

    QVPreferencesController &m_controller;
    QList<QPair<QLineEdit *, QVPreferencesController::Field>> m_fields;
};

} // namespace quorvel
