/*
 * Holds one rule row's state as plain values: its type and, for each of the three editors, a
 * condition index and value text, plus whether the date value field shows. The static key lists
 * fill the condition pop-ups, and an item's position is its condition code. Each setter clamps its
 * input to a valid type or index, then emits changed, which the row's view and the sheet's type
 * pop-up listen to. Reads and edits go through shownEditor, which follows the type, so only the
 * shown editor's state is touched while the others keep theirs.
 */
#include "RuleCriteriaController.h"

#include "CallinglistTypes.h"
#include "LocalizedStrings.h"

namespace quorvel {

namespace {

// nameForRuleCriteriaType indexes this list by type code, so its order must follow the column
// codes from SmartColumnDate on.
const QStringList &typeKeys()
{
    static const QStringList keys { QStringLiteral("smart_date"), QStringLiteral("smart_name"),
        QStringLiteral("smart_number"), QStringLiteral("smart_extension"), QStringLiteral("smart_line"),
        QStringLiteral("smart_duration"), QStringLiteral("smart_callstate") };
    return keys;
}

bool isValidType(int type)
{
    return type >= SmartColumnDate && type <= SmartColumnCallState;
}

// Any index outside the list falls back to the first item: with the four text keys, 9 and -1 both
// give 0.
int validIndex(int index, const QStringList &items)
{
    return index >= 0 && index < items.size() ? index : 0;
}

} // namespace

RuleCriteriaController::RuleCriteriaController(QObject *parent) : QObject(parent) { }

RuleCriteriaController::~RuleCriteriaController() = default;

QList<int> RuleCriteriaController::ruleCriteriaTypes()
{
    QList<int> types;
    for (int type = SmartColumnDate; type <= SmartColumnCallState; ++type)
        types << type;
    return types;
}

QString RuleCriteriaController::nameForRuleCriteriaType(int type)
{
    // An invalid type gives an empty name instead of reaching at() with a bad index.
    return isValidType(type) ? tr_(typeKeys().at(type)) : QString();
}

const QStringList &RuleCriteriaController::dateConditionKeys()
{
    static const QStringList keys { QStringLiteral("smart_today"), QStringLiteral("smart_curr_month"),
        QStringLiteral("smart_curr_year"), QStringLiteral("smart_day"), QStringLiteral("smart_month"),
        QStringLiteral("smart_year"), QStringLiteral("smart_last_days"), QStringLiteral("smart_days_ago") };
    return keys;
}

const QStringList &RuleCriteriaController::textConditionKeys()
{
    static const QStringList keys { QStringLiteral("smart_is"), QStringLiteral("smart_is_not"),
        QStringLiteral("smart_contains"), QStringLiteral("smart_contains_not") };
    return keys;
}

const QStringList &RuleCriteriaController::callStateConditionKeys()
{
    static const QStringList keys { QStringLiteral("CallinPhoneList"), QStringLiteral("CalloutPhoneList"),
        QStringLiteral("CallinfailedPhoneList"), QStringLiteral("smart_new_call"), QStringLiteral("smart_rejected_call") };
    return keys;
}

QStringList RuleCriteriaController::conditionItems(Editor editor)
{
    // Any editor that is neither Date nor Text takes the call-state keys.
    const QStringList &keys = editor == Editor::Date ? dateConditionKeys()
        : editor == Editor::Text                     ? textConditionKeys()
                                                     : callStateConditionKeys();
    QStringList items;
    for (const QString &key : keys)
        items << tr_(key);
    return items;
}

// Date and every invalid type map to the date editor, which matches the date fallback in
// setSelectedRuleCriteriaType.
RuleCriteriaController::Editor RuleCriteriaController::editorForType(int type)
{
    if (type == SmartColumnCallState)
        return Editor::CallState;
    return isValidType(type) && type != SmartColumnDate ? Editor::Text : Editor::Date;
}

void RuleCriteriaController::setSelectedRuleCriteriaType(int type)
{
    // changed is emitted even when the type stays the same.
    m_type = isValidType(type) ? type : SmartColumnDate;
    emit changed();
}

void RuleCriteriaController::setRuleCriteriaType(int type, int subCriteriaIndex, const QString &criteriaString)
{
    // The type is set first so that shownEditor picks the editor the stored condition and value
    // belong to; a call-state rule ignores criteriaString.
    setSelectedRuleCriteriaType(type);
    switch (shownEditor()) {
    case Editor::Date:
        m_dateCondition = validIndex(subCriteriaIndex, dateConditionKeys());
        m_dateText = criteriaString;
        // Makes the date value field's visibility follow the stored condition, which may emit
        // changed once more.
        changeSubCriteria(m_dateCondition);
        break;
    case Editor::CallState:
        m_callStateCondition = validIndex(subCriteriaIndex, callStateConditionKeys());
        break;
    case Editor::Text:
        m_textCondition = validIndex(subCriteriaIndex, textConditionKeys());
        m_text = criteriaString;
        break;
    }
    emit changed();
}

int RuleCriteriaController::subCriteriaIndex() const
{
    switch (shownEditor()) {
    case Editor::Date:
        return m_dateCondition;
    case Editor::CallState:
        return m_callStateCondition;
    case Editor::Text:
        // The text case falls through to the return below the switch.
        break;
    }
    return m_textCondition;
}

QString RuleCriteriaController::criteriaText() const
{
    switch (shownEditor()) {
    case Editor::Date:
        return m_dateText;
    case Editor::CallState:
        return QString();
    case Editor::Text:
        break;
    }
    return m_text;
}

bool RuleCriteriaController::isValueFieldShown() const
{
    switch (shownEditor()) {
    case Editor::Date:
        return m_dateValueShown;
    case Editor::CallState:
        return false;
    case Editor::Text:
        break;
    }
    return true;
}

SmartCondition RuleCriteriaController::rule() const
{
    // The value as typed: the store binds it.
    return SmartCondition { m_type, subCriteriaIndex(), criteriaText() };
}

void RuleCriteriaController::setSubCriteriaIndex(int index)
{
    switch (shownEditor()) {
    case Editor::Date:
        m_dateCondition = validIndex(index, dateConditionKeys());
        // On the date editor, choosing a condition also shows or hides the value field.
        changeSubCriteria(m_dateCondition);
        break;
    case Editor::CallState:
        m_callStateCondition = validIndex(index, callStateConditionKeys());
        break;
    case Editor::Text:
        m_textCondition = validIndex(index, textConditionKeys());
        break;
    }
    emit changed();
}

void RuleCriteriaController::setCriteriaText(const QString &text)
{
    switch (shownEditor()) {
    case Editor::Date:
        m_dateText = text;
        break;
    case Editor::CallState:
        // The call-state editor has no value field, so the edit is dropped and nothing is emitted.
        return;
    case Editor::Text:
        m_text = text;
        break;
    }
    emit changed();
}

void RuleCriteriaController::changeSubCriteria(int dateCondition)
{
    // Does nothing unless the row's type is date. A code outside both ranges leaves the flag
    // unchanged and emits nothing.
    if (m_type != SmartColumnDate)
        return;
    if (dateCondition >= SmartDateToday && dateCondition <= SmartDateThisYear)
        m_dateValueShown = false;
    else if (dateCondition >= SmartDateDayIs && dateCondition <= SmartDateDaysAgo)
        m_dateValueShown = true;
    else
        return;
    emit changed();
}

} // namespace quorvel
