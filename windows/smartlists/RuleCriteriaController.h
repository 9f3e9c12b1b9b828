#pragma once

#include "CallinglistStore.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace quorvel {

// One rule row of the smart-list editor, without its widgets: the rule type and the three
// editors behind it. The date editor (condition and value), the text editor shared by the five
// text types (condition and value) and the call-state editor (condition only) each keep their
// state while another one is shown, as the row's view does; the rule read from the row comes from
// the editor of its type. Condition indexes are the store's condition codes.
class RuleCriteriaController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleCriteriaController)

public:
    enum class Editor { Date, Text, CallState };

    explicit RuleCriteriaController(QObject *parent = nullptr);
    ~RuleCriteriaController() override;

    // The rule types, equal to the store's columns: date, name, number, extension, line,
    // duration, call state.
    static QList<int> ruleCriteriaTypes();
    // The localised name of a type, as its item in the row's type pop-up.
    static QString nameForRuleCriteriaType(int type);
    // The string keys of each editor's condition pop-up, item index = condition code.
    static const QStringList &dateConditionKeys();
    static const QStringList &textConditionKeys();
    static const QStringList &callStateConditionKeys();
    // The localised items of the condition pop-up of an editor.
    static QStringList conditionItems(Editor editor);
    static Editor editorForType(int type);

    int selectedRuleCriteriaType() const { return m_type; }
    // Selects the type and shows its editor; a type outside the seven is taken as date.
    void setSelectedRuleCriteriaType(int type);
    // Sets the row to a stored rule: type, condition code, value. A code the type's pop-up does
    // not offer selects its first item.
    void setRuleCriteriaType(int type, int subCriteriaIndex, const QString &criteriaString);

    Editor shownEditor() const { return editorForType(m_type); }
    // The selected item of the shown condition pop-up.
    int subCriteriaIndex() const;
    // The text of the shown value field; "" for the call-state type, which has none.
    QString criteriaText() const;
    // Whether the shown editor's value field is visible.
    bool isValueFieldShown() const;
    // [type, condition code, value] as the store keeps it.
    SmartCondition rule() const;

    // --- Edits from the row's view, on the shown editor ---
    // Selects an item of the shown condition pop-up; on the date editor it also shows or hides
    // the value field (changeSubCriteria).
    void setSubCriteriaIndex(int index);
    void setCriteriaText(const QString &text);
    // The date condition pop-up's action: while the type is date, the conditions today, this
    // month and this year hide the value field, the others show it.
    void changeSubCriteria(int dateCondition);

    // The state of each editor, for the view.
    int dateCondition() const { return m_dateCondition; }
    QString dateText() const { return m_dateText; }
    bool isDateValueShown() const { return m_dateValueShown; }
    int textCondition() const { return m_textCondition; }
    QString text() const { return m_text; }
    int callStateCondition() const { return m_callStateCondition; }

signals:
    void changed();

private:
    int m_type = 0;
    int m_dateCondition = 0;
    QString m_dateText;
    // A new row starts on "today", which needs no value.
    bool m_dateValueShown = false;
    int m_textCondition = 0;
    QString m_text;
    int m_callStateCondition = 0;
};

} // namespace quorvel
