// The smart-list editor: its rule rows, selection and height steps without widgets, saving into a
// real store, the saved list in the caller-list window's side table, and the sheet on screen.
#include "DesktopFont.h"
#include "CallerlistWindowFixture.h"
#include "GradientTableView.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglistDataSource.h"
#include "QVSmartListController.h"
#include "QVSmartTableView.h"
#include "QVTableColumnMixedPopUp.h"
#include "RuleCriteriaController.h"
#include "RuleCriteriaView.h"
#include "Screenshots.h"
#include "SideTableModel.h"
#include "SmartListSheet.h"
#include "SmartRuleTableModel.h"
#include "ui_SmartListViews.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;

namespace {

using F = CallerlistWindowFixture;

// Builds a SmartCondition from a column code, a condition code and an optional UTF-8 value. An
// omitted value becomes an empty QString, so value-less rules such as "today" or a call state
// compare equal to what the controllers report for them.
SmartCondition rule(int column, int condition, const char *value = "")
{
    return SmartCondition { column, condition, QString::fromUtf8(value) };
}

// Three rules: a date rule with a number, a text rule with a word, and a call-state rule without a
// value. Several tests open the editor with them, and three rows give two height steps above the
// one-row base.
const QList<SmartCondition> threeRules {
    rule(SmartColumnDate, SmartDateWithinLastDays, "7"),
    rule(SmartColumnName, SmartTextContains, "Meyer"),
    rule(SmartColumnCallState, SmartCallMissed),
};

// Counts "UPDATESIDETABLE" while it lives.
struct SideTableUpdates
{
    // The lambda captures this. The QObject member makes the struct neither copyable nor movable,
    // so that pointer stays the struct's own for as long as it exists.
    SideTableUpdates()
    {
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("UPDATESIDETABLE"), &context, [this](QObject *) { ++count; });
    }
    // Passed to addObserver as the observer's context object.
    QObject context;
    // Tests compare this with the exact number of saves that should have notified, 0 or 1.
    int count = 0;
};

} // namespace

// Runs the rule-row and editor controllers on their own first, then against a fixture store, and
// last through the real sheet widgets inside the caller-list window.
class TestSmartListEditor : public QObject
{
    Q_OBJECT

private:
    // Folder for the screenshots; set once in initTestCase and shared by the screenshot tests.
    QString m_output;

private slots:
    void initTestCase()
    {
        // The language is fixed because tests compare texts looked up with tr_ and pop-up titles
        // from nameForRuleCriteriaType.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_smartlisteditor"));
        // An empty path means no screenshot could be written later, so the whole run stops here.
        QVERIFY(!m_output.isEmpty());
    }

    // Opening with a default SmartListRow and an empty rule list must still give one editable row,
    // a date rule set to "today".
    void newEditorHasOneDateRule()
    {
        F f;
        QVSmartListController editor(f.store());
        // The spy is connected before opening so that any growth signalled while the rows are
        // built is counted.
        QSignalSpy grows(&editor, &QVSmartListController::heightStepsChanged);
        editor.openWindowAttachedTo(nullptr, SmartListRow {}, {});
        QCOMPARE(editor.rowCount(), 1);
        QCOMPARE(editor.name(), QString());
        QCOMPARE(editor.rules(), QList<SmartCondition>({ rule(SmartColumnDate, SmartDateToday) }));
        // "Today" needs no value.
        QVERIFY(!editor.ruleAt(0)->isValueFieldShown());
        // One row is the base height, so opening emits no step change.
        QCOMPARE(grows.count(), 0);
        QCOMPARE(editor.heightSteps(), 0);

        // The only row stays.
        QVERIFY(!editor.canRemoveRow());
        // Even with the only row selected, removeRow keeps it and the height stays at zero steps.
        editor.setSelectedRows({ 0 });
        editor.removeRow();
        QCOMPARE(editor.rowCount(), 1);
        QCOMPARE(editor.heightSteps(), 0);
        // Every type stays free, so adding is always possible.
        QVERIFY(editor.canAddRow());
        // Seven matches the seven rule-type name keys checked in everyKeyHasTexts.
        QCOMPARE(editor.freeTypes().size(), 7);
        QVERIFY(editor.usedTypes().isEmpty());
    }

    // Each row starts from a different condition (before) so that setting the new one is a real
    // change, not a no-op. The value field shows only for conditions that take a number or a day.
    void dateValueField_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("condition");
        QTest::addColumn<bool>("shown");
        QTest::newRow("today") << int(SmartDateWithinLastDays) << int(SmartDateToday) << false;
        QTest::newRow("this month") << int(SmartDateDayIs) << int(SmartDateThisMonth) << false;
        QTest::newRow("this year") << int(SmartDateDayIs) << int(SmartDateThisYear) << false;
        QTest::newRow("day") << int(SmartDateToday) << int(SmartDateDayIs) << true;
        QTest::newRow("month") << int(SmartDateToday) << int(SmartDateMonthIs) << true;
        QTest::newRow("year") << int(SmartDateToday) << int(SmartDateYearIs) << true;
        QTest::newRow("last days") << int(SmartDateToday) << int(SmartDateWithinLastDays) << true;
        QTest::newRow("days ago") << int(SmartDateThisYear) << int(SmartDateDaysAgo) << true;
    }

    // Checks both ways a condition arrives: picked after the type is set, and set directly as a
    // stored rule. Both must agree on the field's visibility.
    void dateValueField()
    {
        QFETCH(int, before);
        QFETCH(int, condition);
        QFETCH(bool, shown);
        RuleCriteriaController row;
        row.setRuleCriteriaType(SmartColumnDate, before, QStringLiteral("5"));
        row.setSubCriteriaIndex(condition);
        QCOMPARE(row.isValueFieldShown(), shown);
        // The same when the rule is set from the store.
        RuleCriteriaController stored;
        stored.setRuleCriteriaType(SmartColumnDate, condition, QStringLiteral("5"));
        QCOMPARE(stored.isValueFieldShown(), shown);
        // The value "5" stays in the rule even where the field is hidden.
        QCOMPARE(stored.rule(), rule(SmartColumnDate, condition, "5"));
    }

    // Each group of types has its own editor state. Switching away and back restores what the
    // group held, and a type whose editor is hidden ignores text typed into it.
    void editorsKeepTheirState()
    {
        RuleCriteriaController row;
        row.setRuleCriteriaType(SmartColumnDate, SmartDateWithinLastDays, QStringLiteral("7"));
        row.setSelectedRuleCriteriaType(SmartColumnName);
        // Switching to a text type gives its default condition and an empty value, not the date
        // rule's "7".
        QCOMPARE(row.rule(), rule(SmartColumnName, SmartTextIs));
        QVERIFY(row.isValueFieldShown());
        // A date condition chosen elsewhere does not touch the hidden date editor.
        row.changeSubCriteria(SmartDateToday);
        row.setSubCriteriaIndex(SmartTextContains);
        row.setCriteriaText(QStringLiteral("Meyer"));
        // The text types share one editor.
        row.setSelectedRuleCriteriaType(SmartColumnNumber);
        // Name and number share the text editor, so "contains Meyer" carries over.
        QCOMPARE(row.rule(), rule(SmartColumnNumber, SmartTextContains, "Meyer"));
        // A call-state rule has no value, whatever was typed before.
        row.setSelectedRuleCriteriaType(SmartColumnCallState);
        row.setCriteriaText(QStringLiteral("ignored"));
        // A call-state rule starts at its first condition, with an empty value.
        QCOMPARE(row.rule(), rule(SmartColumnCallState, SmartCallIncoming));
        QVERIFY(!row.isValueFieldShown());
        row.setSelectedRuleCriteriaType(SmartColumnDate);
        // The date editor still holds "within last days 7", untouched by the changeSubCriteria
        // call made while a text type was shown.
        QCOMPARE(row.rule(), rule(SmartColumnDate, SmartDateWithinLastDays, "7"));
        QVERIFY(row.isValueFieldShown());
    }

    // Codes past the pop-ups' ranges: date condition 8, text condition -1, call state 5, and
    // column 9. Only the unknown column changes the shown type, falling back to column 0.
    void storedCodesOutsideThePopUps_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("shownColumn");
        QTest::newRow("date code 8") << 0 << 8 << 0;
        QTest::newRow("text code -1") << 2 << -1 << 2;
        QTest::newRow("call state 5") << 6 << 5 << 6;
        QTest::newRow("column 9") << 9 << 12 << 0;
    }

    void storedCodesOutsideThePopUps()
    {
        QFETCH(int, column);
        QFETCH(int, condition);
        QFETCH(int, shownColumn);
        RuleCriteriaController row;
        row.setRuleCriteriaType(column, condition, QStringLiteral("x"));
        // The pop-up's first item, never an index it does not have.
        QCOMPARE(row.selectedRuleCriteriaType(), shownColumn);
        // The condition pop-up also falls back to its first item in every row.
        QCOMPARE(row.subCriteriaIndex(), 0);
    }

    // heightSteps equals rows minus one, and each row added while opening emits heightStepsChanged
    // once: three rules give 2 signals and 2 steps.
    void openingWithThreeRulesGrowsTwice()
    {
        F f;
        QVSmartListController editor(f.store());
        QSignalSpy grows(&editor, &QVSmartListController::heightStepsChanged);
        // The markup in the name is kept as typed, not rendered or stripped.
        const SmartListRow list { 4, QStringLiteral("Recent <b>Meyer</b>") };
        editor.openWindowAttachedTo(nullptr, list, threeRules);
        QCOMPARE(editor.rowCount(), 3);
        QCOMPARE(editor.rules(), threeRules);
        QCOMPARE(editor.name(), list.name);
        // listValues and listCriterias return what the editor was opened with, before any edit.
        QCOMPARE(editor.listValues(), list);
        QCOMPARE(editor.listCriterias(), threeRules);
        QCOMPARE(grows.count(), 2);
        QCOMPARE(editor.heightSteps(), 2);
        // Row 0 is "within last days 7", which takes a value; row 2 is a call state, which takes
        // none.
        QVERIFY(editor.ruleAt(0)->isValueFieldShown());
        QVERIFY(!editor.ruleAt(2)->isValueFieldShown());
    }

    // A new row goes right after the highest selected index, or at the end with nothing selected.
    // For the selection {1, 0} the highest is 1, so the new row lands at position 2.
    void addRowPlacement_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<int>("position");
        QTest::newRow("nothing selected: at the end") << QList<int>() << 3;
        QTest::newRow("after the first") << QList<int> { 0 } << 1;
        QTest::newRow("after the last") << QList<int> { 2 } << 3;
        QTest::newRow("after the last of several") << QList<int> { 1, 0 } << 2;
    }

    void addRowPlacement()
    {
        QFETCH(QList<int>, selection);
        QFETCH(int, position);
        F f;
        QVSmartListController editor(f.store());
        // The tester checks that the model's insert and remove notifications agree with its row
        // counts while rows change.
        QAbstractItemModelTester tester(editor.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        editor.openWindowAttachedTo(nullptr, SmartListRow {}, threeRules);
        editor.setSelectedRows(selection);
        editor.addRow();
        QList<SmartCondition> expected = threeRules;
        // Every added row is the default date rule "today".
        expected.insert(position, rule(SmartColumnDate, SmartDateToday));
        QCOMPARE(editor.rules(), expected);
        QCOMPARE(editor.model()->rowCount(), 4);
        // Four rows give three height steps.
        QCOMPARE(editor.heightSteps(), 3);
    }

    // All selected rows go at once, whatever order the selection is in: {2, 0} leaves only the
    // middle rule and zero steps.
    void removeRows()
    {
        F f;
        QVSmartListController editor(f.store());
        QAbstractItemModelTester tester(editor.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        editor.openWindowAttachedTo(nullptr, SmartListRow {}, threeRules);
        editor.setSelectedRows({ 2, 0 });
        editor.removeRow();
        QCOMPARE(editor.rules(), QList<SmartCondition>({ threeRules.at(1) }));
        QCOMPARE(editor.heightSteps(), 0);
        QVERIFY(!editor.canRemoveRow());

        // With every row selected, the first one stays.
        QVSmartListController all(f.store());
        all.openWindowAttachedTo(nullptr, SmartListRow {}, threeRules);
        all.setSelectedRows({ 0, 1, 2 });
        // Rows 1 and 2 go and row 0 stays, so at least one rule is always left.
        all.removeRow();
        QCOMPARE(all.rules(), QList<SmartCondition>({ threeRules.at(0) }));
        QCOMPARE(all.heightSteps(), 0);
    }

    // An editor opened with an invalid SmartListRow inserts a new list on save, notifies the side
    // table once and closes.
    void saveInsertsANewList()
    {
        F f;
        SideTableUpdates updates;
        QVSmartListController editor(f.store());
        QSignalSpy closed(&editor, &QVSmartListController::closed);
        editor.openWindowAttachedTo(nullptr, SmartListRow {}, {});
        // Name and values reach the store as typed: the store binds them.
        editor.setName(QStringLiteral("O'Brien's <i>calls</i>"));
        // changeRuleType turns row 0 from the default date rule into a name rule before its
        // condition and text are set.
        editor.changeRuleType(0, SmartColumnName);
        editor.ruleAt(0)->setSubCriteriaIndex(SmartTextContains);
        editor.ruleAt(0)->setCriteriaText(QStringLiteral("O'Brien"));
        editor.addRow();
        // The second row is set directly through its row controller, with an empty value for a
        // call state.
        editor.ruleAt(1)->setRuleCriteriaType(SmartColumnCallState, SmartCallMissed, QString());
        editor.save();

        QCOMPARE(updates.count, 1);
        QCOMPARE(closed.count(), 1);
        QVERIFY(editor.isClosed());
        // The stored name is exactly the typed one, quote and markup included.
        QCOMPARE(f.store().getAllSmartListNamesForProfile(F::profile), QStringList({ editor.name() }));
        const QList<qint64> ids = f.store().getAllSmartListIDsForProfile(F::profile);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(f.store().getSmartConditionsForID(ids.first()),
            QList<SmartCondition>(
                { rule(SmartColumnName, SmartTextContains, "O'Brien"), rule(SmartColumnCallState, SmartCallMissed) }));
        // A closed editor saves nothing more.
        editor.save();
        editor.cancel();
        QCOMPARE(updates.count, 1);
        // Counted in the table itself: still one list after the extra save and cancel.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM smartlist")), 1);
    }

    // Two lists exist. The second is opened, changed and saved; it must be updated in place, and
    // the other one left alone.
    void saveUpdatesTheList()
    {
        F f;
        const qint64 other = f.store().insertSmartList(F::profile, QStringLiteral("Other"), { threeRules.at(2) });
        const qint64 id = f.store().insertSmartList(F::profile, QStringLiteral("Today"), { rule(0, 0) });
        SideTableUpdates updates;
        QVSmartListController editor(f.store());
        // Index 1 of the profile's lists is the second one inserted, as the next check confirms.
        const SmartListRow list = f.store().getSmartListForProfile(F::profile, 1);
        QCOMPARE(list.rowId, id);
        editor.openWindowAttachedTo(nullptr, list, f.store().getSmartConditionsForID(id));
        editor.setName(QStringLiteral("This year"));
        // "This year" takes no value, so it is stored with an empty one.
        editor.ruleAt(0)->setSubCriteriaIndex(SmartDateThisYear);
        editor.addRow();
        editor.changeRuleType(1, SmartColumnDuration);
        editor.ruleAt(1)->setCriteriaText(QStringLiteral("0:01"));
        editor.save();

        QCOMPARE(updates.count, 1);
        // The same two ids in the same order: saving updated the row instead of adding one.
        QCOMPARE(f.store().getAllSmartListIDsForProfile(F::profile), QList<qint64>({ other, id }));
        QCOMPARE(f.store().getSmartListForProfile(F::profile, 1), (SmartListRow { id, QStringLiteral("This year") }));
        // A duration rule keeps condition 0 and the typed "0:01".
        QCOMPARE(f.store().getSmartConditionsForID(id),
            QList<SmartCondition>({ rule(SmartColumnDate, SmartDateThisYear), rule(SmartColumnDuration, 0, "0:01") }));
        QCOMPARE(f.store().getSmartConditionsForID(other), QList<SmartCondition>({ threeRules.at(2) }));
    }

    // Runs once for a new list and once for an existing one. Both are edited and then cancelled;
    // neither may notify or write.
    void cancelStoresNothing()
    {
        F f;
        const qint64 id = f.store().insertSmartList(F::profile, QStringLiteral("Today"), { rule(0, 0) });
        SideTableUpdates updates;
        for (const SmartListRow &list : { SmartListRow {}, SmartListRow { id, QStringLiteral("Today") } }) {
            QVSmartListController editor(f.store());
            QSignalSpy closed(&editor, &QVSmartListController::closed);
            // The existing list opens with its stored rule; the new one opens empty and gets the
            // default row.
            editor.openWindowAttachedTo(
                nullptr, list, list.isValid() ? QList<SmartCondition> { rule(0, 0) } : QList<SmartCondition> {});
            editor.setName(QStringLiteral("Changed"));
            editor.ruleAt(0)->setSubCriteriaIndex(SmartDateThisMonth);
            editor.cancel();
            QCOMPARE(closed.count(), 1);
        }
        QCOMPARE(updates.count, 0);
        QCOMPARE(f.store().getAllSmartListNamesForProfile(F::profile), QStringList({ QStringLiteral("Today") }));
        QCOMPARE(f.store().getSmartConditionsForID(id), QList<SmartCondition>({ rule(0, 0) }));
    }

    // Runs the whole path: a list saved through the sheet appears in the window's side table with
    // a badge, and a double click reopens it.
    void savedListInTheSideTable()
    {
        F f;
        // Two missed calls of O'Brien, one answered; a missed call of someone else.
        f.insertCall(1, CallStateMissed, F::local(2025, 6, 1), QStringLiteral("0301"));
        f.insertCall(1, CallStateMissed, F::local(2025, 6, 2), QStringLiteral("0301"));
        f.insertCall(1, CallStateIncoming, F::local(2025, 6, 3), QStringLiteral("0301"));
        f.insertCall(1, CallStateMissed, F::local(2025, 6, 4), QStringLiteral("0302"));
        f.insertCaller(QStringLiteral("0301"), QStringLiteral("Sean O'Brien"));
        f.insertCaller(QStringLiteral("0302"), QStringLiteral("Anna Meyer"));
        // The counters are refreshed after the direct inserts so the side table's query sees the
        // new calls.
        f.store().refreshCallsCounterForProfile(F::profile);

        QVCallinglistDataSource source(&f.store());
        QVCallerlistWindow window(source);
        window.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([&] { return !source.isQuerying(); }, quorvel::test::hangMs));
        // The row count before saving; saving must add exactly one row.
        QCOMPARE(source.sideTableRowCount(), 8);

        // A new list from the window's File menu, edited through the sheet's widgets.
        window.setSharedMenus({});
        QAction *add = nullptr;
        // The action is found by its localized text; if several match, the last one wins.
        for (QAction *action : window.findChildren<QAction *>()) {
            if (action->text() == tr_(QStringLiteral("addSmartList")))
                add = action;
        }
        QVERIFY(add);
        // The menu never opens here, so its aboutToShow is emitted by hand before the enabled
        // state is checked.
        emit qobject_cast<QMenu *>(add->parent())->aboutToShow();
        QVERIFY(add->isEnabled());
        add->trigger();
        // The editor created by the action is a child of the window, which is how the test reaches
        // it.
        auto *editor = window.findChild<QVSmartListController *>();
        QVERIFY(editor);
        // Held in a QPointer so that the sheet's deletion can be observed after saving.
        QPointer<SmartListSheet> sheet = editor->sheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Missed O'Brien"));
        QComboBox *type = sheet->typePopUp(0);
        QVERIFY(type);
        type->setFocus();
        // One step down from the default date type selects name, which the next line confirms.
        QTest::keyClick(type, Qt::Key_Down); // name
        QCOMPARE(editor->ruleAt(0)->selectedRuleCriteriaType(), int(SmartColumnName));
        Ui::SmartListViews &nameRule = sheet->ruleView(0)->ui();
        // Text types use the first page of the rule view's tab widget.
        QCOMPARE(nameRule.tabView->currentWidget(), nameRule.subView1);
        nameRule.subCriteria1->setFocus();
        QTest::keyClick(nameRule.subCriteria1, Qt::Key_Down);
        // Two steps down from the first text condition select "contains".
        QTest::keyClick(nameRule.subCriteria1, Qt::Key_Down); // contains
        QTest::keyClicks(nameRule.criteriaText1, QStringLiteral("O'Brien"));
        // The height before adding; one added row must grow the sheet by exactly rowHeight.
        const int oneRow = sheet->height();
        QTest::mouseClick(sheet->addButton(0), Qt::LeftButton);
        QCOMPARE(sheet->height(), oneRow + QVSmartListController::rowHeight);
        QComboBox *secondType = sheet->typePopUp(1);
        QVERIFY(secondType);
        secondType->setFocus();
        // End selects the last type in the pop-up, the call state, whose editor is page 3.
        QTest::keyClick(secondType, Qt::Key_End); // call state
        Ui::SmartListViews &stateRule = sheet->ruleView(1)->ui();
        QCOMPARE(stateRule.tabView->currentWidget(), stateRule.subView3);
        stateRule.subCriteria3->setFocus();
        QTest::keyClick(stateRule.subCriteria3, Qt::Key_Down);
        QTest::keyClick(stateRule.subCriteria3, Qt::Key_Down); // missed
        QCOMPARE(editor->rules(),
            QList<SmartCondition>(
                { rule(SmartColumnName, SmartTextContains, "O'Brien"), rule(SmartColumnCallState, SmartCallMissed) }));
        QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        // The editor goes with its sheet.
        QTRY_VERIFY(sheet.isNull());
        // Saving triggers a new query of the side table; the counts are read only after it ends.
        QVERIFY(QTest::qWaitFor([&] { return !source.isQuerying(); }, quorvel::test::hangMs));

        // The new list is the last row, index 8.
        QCOMPARE(source.sideTableRowCount(), 9);
        const QModelIndex title = source.sideTableModel()->index(8, SideTableModel::Title);
        QCOMPARE(title.data().toString(), QStringLiteral("Missed O'Brien"));
        // Both rules must match: the name contains the word and the call was missed. Of the four
        // calls only the two missed calls of 0301 qualify, so the badge is 2.
        QCOMPARE(source.badgeForRow(8), qint64(2));

        // A double click on it opens an editor with its rules.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QAbstractItemView *side = window.sideTable();
        const QRect cell = side->visualRect(title);
        QVERIFY(cell.isValid());
        // A double click is a click, then the second press.
        QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(side->viewport(), Qt::LeftButton, {}, cell.center());
        auto *second = window.findChild<QVSmartListController *>();
        QVERIFY(second);
        QCOMPARE(second->listValues().name, QStringLiteral("Missed O'Brien"));
        // The reopened editor's rules are loaded from the store by the list's row id.
        QCOMPARE(second->rules(), f.store().getSmartConditionsForID(second->listValues().rowId));
        QCOMPARE(second->rowCount(), 2);
        QPointer<SmartListSheet> secondSheet = second->sheet();
        QCOMPARE(secondSheet->nameField()->text(), QStringLiteral("Missed O'Brien"));
        // Escape closes the second sheet without saving, so the table still holds one list.
        QTest::keyClick(secondSheet, Qt::Key_Escape);
        QTRY_VERIFY(secondSheet.isNull());
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM smartlist")), 1);
    }

    // At the desktop's usual font the rule rows have the standard height; at a large one they grow
    // to hold their pop-ups and fields, uncut, and the sheet grows by the taller rows.
    void sheetWithThreeRules_data()
    {
        // 0 stands for the desktop's usual font size.
        QTest::addColumn<qreal>("points");
        QTest::newRow("usual font") << 0.0;
        QTest::newRow("16 pt") << 16.0;
    }

    void sheetWithThreeRules()
    {
        QFETCH(qreal, points);
        quorvel::test::DesktopFont desktopFont(points);
        F f;
        QWidget parent;
        parent.resize(900, 500);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent, quorvel::test::hangMs));
        // Parented to the window, so the editor is deleted with it.
        auto *editor = new QVSmartListController(f.store(), &parent);
        editor->openWindowAttachedTo(&parent, SmartListRow { 1, QStringLiteral("Recent Meyer") }, threeRules);
        SmartListSheet *sheet = editor->sheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QVSmartTableView *table = sheet->ruleTable();
        const int rowHeight = table->ruleRowHeight();
        // The standard row height at the usual font; strictly taller at 16 pt.
        QVERIFY(points > 0 ? rowHeight > QVSmartListController::rowHeight : rowHeight == QVSmartListController::rowHeight);
        // oneRowHeight covers the first row, and each further row adds rowHeight: for three rules,
        // two more.
        QCOMPARE(sheet->height(), sheet->oneRowHeight() + 2 * rowHeight);
        QCOMPARE(table->model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table->rowHeight(row), rowHeight);
            QComboBox *popUp = sheet->typePopUp(row);
            // Each pop-up is at least as large as its size hint, so its text is not cut.
            QVERIFY(popUp->width() >= popUp->sizeHint().width());
            QVERIFY(popUp->height() >= popUp->sizeHint().height());
            // With more than one row, every row's remove button is enabled.
            QVERIFY(sheet->removeButton(row)->isEnabled());
            QCOMPARE(sheet->typePopUp(row)->currentText(),
                RuleCriteriaController::nameForRuleCriteriaType(threeRules.at(row).column));
        }
        Ui::SmartListViews &date = sheet->ruleView(0)->ui();
        QCOMPARE(date.subCriteria2->currentIndex(), int(SmartDateWithinLastDays));
        QCOMPARE(date.criteriaText2->text(), QStringLiteral("7"));
        QVERIFY(date.criteriaText2->isVisible());
        QCOMPARE(sheet->ruleView(1)->ui().criteriaText1->text(), QStringLiteral("Meyer"));
        QCOMPARE(sheet->ruleView(2)->ui().subCriteria3->currentIndex(), int(SmartCallMissed));
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Recent Meyer"));
        // The "-16pt" suffix keeps the large-font screenshot apart from the usual one.
        const QString size = points > 0 ? QStringLiteral("-%1pt").arg(points) : QString();
        // saveScreenshot returns an empty string on success and a message otherwise.
        QCOMPARE(quorvel::test::saveScreenshot(sheet, m_output, QStringLiteral("editor-three-rules") + size, 20), QString());

        // Choosing "today" hides the date row's value.
        date.subCriteria2->setFocus();
        // Home selects the first date condition, "today", which hides the value field while the
        // rule keeps "7".
        QTest::keyClick(date.subCriteria2, Qt::Key_Home);
        QVERIFY(!date.criteriaText2->isVisible());
        QCOMPARE(editor->ruleAt(0)->rule(), rule(SmartColumnDate, SmartDateToday, "7"));

        // Removing rows shrinks the sheet; the last one cannot go.
        QTest::mouseClick(sheet->removeButton(1), Qt::LeftButton);
        // QTRY because the height follows the row removal and may not be applied at once.
        QTRY_COMPARE(sheet->height(), sheet->oneRowHeight() + rowHeight);
        QTest::mouseClick(sheet->removeButton(0), Qt::LeftButton);
        QTRY_COMPARE(sheet->height(), sheet->oneRowHeight());
        QCOMPARE(editor->rules(), QList<SmartCondition>({ threeRules.at(2) }));
        // With one row left, remove is disabled and add stays enabled.
        QVERIFY(!sheet->removeButton(0)->isEnabled());
        QVERIFY(sheet->addButton(0)->isEnabled());
        QCOMPARE(quorvel::test::saveScreenshot(sheet, m_output, QStringLiteral("editor-one-rule") + size, 10), QString());
        editor->cancel();
        QVERIFY(!sheet->isVisible());
    }

    void mixedPopUpColumn()
    {
        QVTableColumnMixedPopUp column;
        QCOMPARE(column.itemKeysForRow(0), RuleCriteriaController::textConditionKeys());
        column.setDateRows({ 1, 3, 5 });
        column.setDisabledOfCallStateRow(2, true);
        QCOMPARE(column.itemKeysForRow(0),
            QStringList({ QStringLiteral("smart_today"), QStringLiteral("smart_curr_month"),
                QStringLiteral("smart_curr_year"), QStringLiteral("smart_day"), QStringLiteral("smart_month"),
                QStringLiteral("smart_year"), QStringLiteral("smart_last_days") }));
        QCOMPARE(column.itemsForRow(1),
            QStringList({ tr_(QStringLiteral("CallinPhoneList")), tr_(QStringLiteral("CalloutPhoneList")),
                tr_(QStringLiteral("CallinfailedPhoneList")), tr_(QStringLiteral("smart_new_call")),
                tr_(QStringLiteral("smart_rejected_call")) }));
        QCOMPARE(column.itemKeysForRow(3), RuleCriteriaController::textConditionKeys());

        // Removing a date row moves the higher ones down.
        column.removeDisabledOfDateRow(3);
        // Removing date row 3 drops it and moves 5 down to 4, as rows after a removed row shift up
        // by one.
        QCOMPARE(column.dateRows(), QList<int>({ 1, 4 }));
        QCOMPARE(column.itemKeysForRow(3).size(), 7);
        column.setDisabledOfDateRow(1, false);
        column.setDisabledOfDateRow(4, true);
        // Disabling row 1 takes it out of the date rows; enabling row 4, which is already there,
        // does not add it twice.
        QCOMPARE(column.dateRows(), QList<int>({ 4 }));
        column.removeDisabledOfCallStateRow(1);
        // Call-state row 2 moves down to 1 when row 1 is removed.
        QCOMPARE(column.callStateRows(), QList<int>({ 1 }));
    }

    // Every condition key and every fixed key of the sheet must have a text in both English and
    // German.
    void everyKeyHasTexts()
    {
        QStringList keys = RuleCriteriaController::dateConditionKeys() + RuleCriteriaController::textConditionKeys()
            + RuleCriteriaController::callStateConditionKeys()
            + QStringList { QStringLiteral("smart_title"), QStringLiteral("smart_listname"),
                  QStringLiteral("smart_save"), QStringLiteral("addSmartList"), QStringLiteral("smart_date"),
                  QStringLiteral("smart_name"), QStringLiteral("smart_number"), QStringLiteral("smart_extension"),
                  QStringLiteral("smart_line"), QStringLiteral("smart_duration"), QStringLiteral("smart_callstate") };
        for (const QString &language : { QStringLiteral("en"), QStringLiteral("de") }) {
            LocalizedStrings::setLanguage(language);
            for (const QString &key : keys)
                QVERIFY2(LocalizedStrings::hasKey(key), qPrintable(language + QLatin1Char(' ') + key));
        }
        // The language is global, so English is restored for the tests that follow.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestSmartListEditor)
#include "tst_smartlisteditor.moc"
