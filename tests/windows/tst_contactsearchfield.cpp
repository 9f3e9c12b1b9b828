/*
 * Tests a search field that turns typed text into a single token: either a phone-book entry,
 * identified by its uniqueID, or the typed text itself. The results appear in a list window under
 * the field. FieldWindow builds a phone book from three vCards and makes a QVNewCallController the
 * field's delegate. It also makes that controller's PhoneEntriesController the field's results
 * source, then shows the field in an active window next to a button that can take the focus. The
 * key, focus, paste and mouse tests type into the field and check the results, the selection, the
 * token, the list's visibility and the controller's number. The geometry tests call static
 * SearchResultView and ResultChildWindow functions on entry groups built by groups(), at the
 * standard row height and at scaled ones, and the font tests change the desktop font, including
 * while the list shows.
 */
#include "DesktopFont.h"
#include "ContactsFixture.h"
#include "LocalizedStrings.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "QVNewCallController.h"
#include "ResultChildWindow.h"
#include "Screenshots.h"
#include "SearchResultView.h"
#include "TokenSearchField.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

using Entries = QList<PhoneBook::EntryPtr>;

// The row height of the desktop's usual font, at which the list has its standard geometry.
constexpr int kRow = SearchResultView::standardRowHeight;

// Entries in groups of the given sizes: each group is one person.
Entries groups(const QList<int> &sizes)
{
    // Persons are counted from 1 and each gets one entry per number. For example, sizes {1, 2}
    // give P1 with 03010, then P2 with 03020 and 03021; an empty list gives no entries.
    Entries entries;
    int person = 0;
    for (const int size : sizes) {
        ++person;
        for (int k = 0; k < size; ++k) {
            entries << PhoneBookEntry::entryWithFirstName(QStringLiteral("P%1").arg(person), QStringLiteral("X"),
                                                          QStringLiteral("030%1%2").arg(person).arg(k), false, {});
        }
    }
    return entries;
}

// The number field in a small window with a button to take the focus, over a real vCard
// folder, with the dial controller as its delegate.
struct FieldWindow
{
    // Anna Berg has two numbers, Bob Annaberg has one, and Carla Cee has one plus a company. So
    // "ann" matches Anna's first name and Bob's last name, which gives three results in the tests
    // below.
    FieldWindow()
    {
        contacts.addCard(QStringLiteral("anna.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"),
                         QStringLiteral("Berg"), QString(), {u"CELL:0171 5551234"_s, u"HOME:030 1234567"_s});
        contacts.addCard(QStringLiteral("bob.vcf"), QStringLiteral("bob"), QStringLiteral("Bob"),
                         QStringLiteral("Annaberg"), QString(), {u"HOME:030 1299"_s});
        contacts.addCard(QStringLiteral("carla.vcf"), QStringLiteral("carla"), QStringLiteral("Carla"),
                         QStringLiteral("Cee"), QStringLiteral("Cee & Co"), {u"WORK:040 777"_s});
        // The index is built only after all cards are added, and the controller and field need it,
        // so this order of steps matters.
        index = std::make_unique<PhoneBook>(contacts.book);
        controller = std::make_unique<QVNewCallController>(index.get(), nullptr);
        auto *layout = new QVBoxLayout(&window);
        field = new TokenSearchField(&window);
        field->setDelegate(controller.get());
        field->setResultsController(&controller->phoneEntriesController());
        button = new QPushButton(QStringLiteral("Dial"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.resize(320, 90);
        window.show();
        window.activateWindow();
        // Whether the window became active within hangMs; only the focus tests need it, to move
        // focus at all.
        active = QTest::qWaitForWindowActive(&window, quorvel::test::hangMs);
        // Focus is set after showing, so that QTest key clicks go to the field.
        field->setFocus();
    }

    PhoneEntriesController &results() const { return controller->phoneEntriesController(); }
    // Linear scan of all entries by unified number, the digits-only form such as 01715551234 for
    // "0171 5551234". It returns an empty string when nothing matches.
    QString uniqueIDOf(const QString &unifiedNumber) const
    {
        for (const auto &entry : index->allEntries()) {
            if (entry->unifiedPhoneNumber == unifiedNumber)
                return entry->uniqueID;
        }
        return QString();
    }

    ContactsFixture contacts;
    std::unique_ptr<PhoneBook> index;
    std::unique_ptr<QVNewCallController> controller;
    // Members are destroyed in reverse order, so the window, with the field and button it owns,
    // goes before the controller and index the field points to.
    QWidget window;
    TokenSearchField *field = nullptr;
    QPushButton *button = nullptr;
    bool active = false;
};

} // namespace

class TestContactSearchField : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the language so that localized texts are the same on every machine, and creates the
    // folder the screenshots are written to.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_contactsearchfield");
        QVERIFY(QDir().mkpath(m_output));
    }

    void preselection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("results");
        QTest::addColumn<QList<int>>("selection");
        // Anna's 0301234567 and Bob's 0301299 both start with 030; a query of digits alone leaves
        // the list without a selection.
        QTest::newRow("digits only: no choice") << QStringLiteral("030") << 2 << QList<int> {};
        // A number written with a country code, a slash and a dash is expected to match the same
        // two entries as plain digits.
        QTest::newRow("written number: no choice") << QStringLiteral("+49 30/12-") << 2 << QList<int> {};
        QTest::newRow("letters: first result") << QStringLiteral("ann") << 3 << QList<int> {0};
        // Letters anywhere in the query make the first result preselected, even when digits narrow
        // it down to Anna's home number and Bob's.
        QTest::newRow("letters and digits") << QStringLiteral("ann 030") << 2 << QList<int> {0};
        QTest::newRow("no results") << QStringLiteral("zed") << 0 << QList<int> {};
    }

    void preselection()
    {
        QFETCH(QString, text);
        QFETCH(int, results);
        QFETCH(QList<int>, selection);
        FieldWindow w;
        QTest::keyClicks(w.field, text);
        QCOMPARE(w.results().arrangedObjects().size(), results);
        QCOMPARE(w.results().selectionIndexes(), selection);
        // The list window shows exactly when there is at least one result.
        QCOMPARE(w.field->childWindow()->isVisible(), results > 0);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("tokenNumber"); // unified number of the token's entry
        QTest::addColumn<QString>("tokenText");   // or a text token
        QTest::addColumn<int>("actions");
        QTest::addColumn<QString>("fieldText");
        const QList<int> ret {Qt::Key_Return};
        // Return takes the preselected index 0, Anna's mobile number, and the field then shows the
        // person's name instead of the typed text.
        QTest::newRow("Return takes the preselected name") << QStringLiteral("ann") << ret << QStringLiteral("01715551234")
                                                           << QString() << 1 << QStringLiteral("Anna Berg");
        QTest::newRow("Down, Return") << QStringLiteral("ann") << QList<int> {Qt::Key_Down, Qt::Key_Return}
                                      << QStringLiteral("0301234567") << QString() << 1 << QStringLiteral("Anna Berg");
        // Down twice reaches index 2 (Bob), and Up comes back to index 1, Anna's home number.
        QTest::newRow("Down, Down, Up, Return") << QStringLiteral("ann")
                                                << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}
                                                << QStringLiteral("0301234567") << QString() << 1
                                                << QStringLiteral("Anna Berg");
        QTest::newRow("Up at the top stays") << QStringLiteral("ann") << QList<int> {Qt::Key_Up, Qt::Key_Return}
                                             << QStringLiteral("01715551234") << QString() << 1
                                             << QStringLiteral("Anna Berg");
        // With no selection, a typed number that equals a known unified number still becomes that
        // entry's token.
        QTest::newRow("number without choice: known number") << QStringLiteral("0301234567") << ret
                                                              << QStringLiteral("0301234567") << QString() << 1
                                                              << QStringLiteral("Anna Berg");
        // A partial number with no selection becomes a text token of exactly what was typed.
        QTest::newRow("number without choice: typed text") << QStringLiteral("0301") << ret << QString()
                                                            << QStringLiteral("0301") << 1 << QStringLiteral("0301");
        // From no selection, Down selects index 0, which for "0301" is Anna's home number, ahead
        // of Bob's.
        QTest::newRow("Down picks the first number") << QStringLiteral("0301") << QList<int> {Qt::Key_Down, Qt::Key_Return}
                                                     << QStringLiteral("0301234567") << QString() << 1
                                                     << QStringLiteral("Anna Berg");
        // Return with no results still sends one action but leaves no token, and the typed text
        // stays.
        QTest::newRow("Return without results") << QStringLiteral("zed") << ret << QString() << QString() << 1
                                                << QStringLiteral("zed");
        // Tab takes the selection as Return does but sends no action.
        QTest::newRow("Tab takes the choice") << QStringLiteral("carla") << QList<int> {Qt::Key_Tab}
                                              << QStringLiteral("040777") << QString() << 0
                                              << QStringLiteral("Carla Cee");
        QTest::newRow("Escape clears") << QStringLiteral("ann") << QList<int> {Qt::Key_Escape} << QString() << QString()
                                       << 0 << QString();
    }

    void keys()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        QFETCH(QString, tokenNumber);
        QFETCH(QString, tokenText);
        QFETCH(int, actions);
        QFETCH(QString, fieldText);
        FieldWindow w;
        // The spy is created before typing, so that every action from the whole key sequence is
        // counted.
        QSignalSpy action(w.field, &TokenSearchField::action);
        QTest::keyClicks(w.field, text);
        for (const int key : keys)
            QTest::keyClick(w.field, Qt::Key(key));
        QCOMPARE(action.count(), actions);
        // An entry token is compared through its uniqueID, a text token by its text; when neither
        // is expected, there must be no token.
        if (!tokenNumber.isEmpty())
            QCOMPARE(w.field->objectValue(), QStringList {w.uniqueIDOf(tokenNumber)});
        else if (!tokenText.isEmpty())
            QCOMPARE(w.field->objectValue(), QStringList {tokenText});
        else
            QVERIFY(!w.field->hasToken());
        QCOMPARE(w.field->text(), fieldText);
        // Choosing or clearing always closes the list.
        QVERIFY(w.results().arrangedObjects().isEmpty());
        QVERIFY(!w.field->childWindow()->isVisible());
        // For an entry token, the controller's number to dial is that entry's unified number.
        if (!tokenNumber.isEmpty())
            QCOMPARE(w.controller->phoneNumberValue(), tokenNumber);
    }

    void focusLoss_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        // "bob-entry" is only a marker; the test resolves it to Bob's uniqueID through his number
        // 0301299.
        QTest::newRow("takes the preselected name") << QStringLiteral("bob") << QStringLiteral("bob-entry");
        // A number that matches no entry becomes a text token with its spaces, while the
        // controller dials and shows the digits alone, "03099".
        QTest::newRow("typed number becomes the token") << QStringLiteral("030 99") << QStringLiteral("030 99");
        QTest::newRow("empty field stays empty") << QString() << QString();
    }

    void focusLoss()
    {
        QFETCH(QString, text);
        QFETCH(QString, token);
        FieldWindow w;
        QVERIFY(w.active);
        QTest::keyClicks(w.field, text);
        // Moving focus to the button is what makes the field decide on its token and close the
        // list.
        w.button->setFocus(Qt::MouseFocusReason);
        QVERIFY(!w.field->childWindow()->isVisible());
        if (token.isEmpty())
            QVERIFY(!w.field->hasToken());
        else if (token == QStringLiteral("bob-entry"))
            QCOMPARE(w.field->objectValue(), QStringList {w.uniqueIDOf(QStringLiteral("0301299"))});
        else
            QCOMPARE(w.field->objectValue(), QStringList {token});
        // A typed number is what will be dialled.
        if (token == QStringLiteral("030 99")) {
            QCOMPARE(w.controller->phoneNumberValue(), QStringLiteral("03099"));
            QCOMPARE(w.controller->marqueeText(), QStringLiteral("03099"));
        }
    }

    void typingReplacesTheToken()
    {
        FieldWindow w;
        QTest::keyClicks(w.field, QStringLiteral("carla"));
        QTest::keyClick(w.field, Qt::Key_Return);
        QVERIFY(w.field->hasToken());
        // Typing after a token drops the token and starts a new search: "b" matches Anna Berg's
        // numbers and Bob.
        QTest::keyClicks(w.field, QStringLiteral("b"));
        QVERIFY(!w.field->hasToken());
        QCOMPARE(w.field->text(), QStringLiteral("b"));
        QCOMPARE(w.results().arrangedObjects().size(), 3); // Anna Berg's two numbers and Bob
        QTest::keyClick(w.field, Qt::Key_Escape);
        QTest::keyClicks(w.field, QStringLiteral("carla"));
        QTest::keyClick(w.field, Qt::Key_Return);
        // Backspace right after choosing removes the whole token, not one character, and leaves
        // the field empty.
        QTest::keyClick(w.field, Qt::Key_Backspace);
        QVERIFY(!w.field->hasToken());
        QCOMPARE(w.field->text(), QString());
    }

    void pasteIsPlainText()
    {
        FieldWindow w;
        // Ownership of the data passes to the clipboard on setMimeData, so it is not deleted here.
        auto *mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b>030</b> <img src=x>"));
        mime->setText(QStringLiteral("030 12"));
        QGuiApplication::clipboard()->setMimeData(mime);
        // The clipboard offers both HTML and plain text; the field must insert only the plain text
        // form.
        w.field->paste();
        QCOMPARE(w.field->text(), QStringLiteral("030 12"));
    }

    void listHeight_data()
    {
        QTest::addColumn<QList<int>>("groupSizes");
        QTest::addColumn<int>("listHeight");
        QTest::addColumn<int>("windowHeight");
        // A person with one number still takes two rows, for the two name lines, so a group is
        // max(size, 2) rows of 20: {1} and {2} are both 40 and {3} is 60.
        QTest::newRow("one person, one number") << QList<int> {1} << 40 << 40;
        QTest::newRow("one person, two numbers") << QList<int> {2} << 40 << 40;
        QTest::newRow("one person, three numbers") << QList<int> {3} << 60 << 60;
        // Rows: 2 + 3 + 2 + 2 = 9, that is 180; up to ten rows (200) the window is exactly as tall
        // as the list.
        QTest::newRow("mixed, 180") << QList<int> {1, 3, 1, 2} << 180 << 180;
        QTest::newRow("exactly 200") << QList<int> {1, 1, 1, 1, 1} << 200 << 200;
        // Twelve rows are over ten, so the window is sixteen rows (320) and the list scrolls
        // inside it.
        QTest::newRow("240 scrolls in 320") << QList<int> {1, 1, 1, 1, 1, 1} << 240 << 320;
        QTest::newRow("empty") << QList<int> {} << 0 << 0;
    }

    void listHeight()
    {
        QFETCH(QList<int>, groupSizes);
        QFETCH(int, listHeight);
        QFETCH(int, windowHeight);
        const Entries entries = groups(groupSizes);
        QCOMPARE(SearchResultView::desiredHeight(entries, kRow), listHeight);
        QCOMPARE(ResultChildWindow::windowHeightForListHeight(listHeight, kRow), windowHeight);
        // Taller rows keep the proportions: ten rows before the list scrolls in sixteen.
        QCOMPARE(SearchResultView::desiredHeight(entries, 2 * kRow), 2 * listHeight);
        QCOMPARE(ResultChildWindow::windowHeightForListHeight(2 * listHeight, 2 * kRow), 2 * windowHeight);
    }

    void windowHeightRule_data()
    {
        QTest::addColumn<int>("listHeight");
        QTest::addColumn<int>("windowHeight");
        // Any list taller than ten rows, even by one pixel as with 201, gets the sixteen-row
        // window; 200 itself stays 200.
        QTest::newRow("210") << 210 << 320;
        QTest::newRow("201") << 201 << 320;
        QTest::newRow("180") << 180 << 180;
        QTest::newRow("0") << 0 << 0;
    }

    void windowHeightRule()
    {
        QFETCH(int, listHeight);
        QFETCH(int, windowHeight);
        QCOMPARE(ResultChildWindow::windowHeightForListHeight(listHeight, kRow), windowHeight);
    }

    void hitTest_data()
    {
        QTest::addColumn<QList<int>>("groupSizes");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");
        // Groups of 1, 2 and 1: rows at 0, 40, 60 and 80; the single groups are 40 high.
        const QList<int> sizes {1, 2, 1};
        QTest::newRow("first row") << sizes << 5 << 0;
        // y 30 lies in the second, name-only row of the first person's group, and it still belongs
        // to that group's one entry.
        QTest::newRow("lower half of a one-entry group") << sizes << 30 << 0;
        QTest::newRow("group of two, first") << sizes << 45 << 1;
        QTest::newRow("group of two, second") << sizes << 65 << 2;
        QTest::newRow("last group's row") << sizes << 85 << 3;
        QTest::newRow("last group's lower half") << sizes << 115 << 3;
        // Points below the last row map to the last entry, and an empty list gives -1.
        QTest::newRow("past the end") << sizes << 900 << 3;
        QTest::newRow("no entries") << QList<int> {} << 10 << -1;
    }

    void hitTest()
    {
        QFETCH(QList<int>, groupSizes);
        QFETCH(int, y);
        QFETCH(int, index);
        QCOMPARE(SearchResultView::indexForPosition(groups(groupSizes), QPoint(50, y), kRow), index);
        // Scaling y and the row height by 3/2 must give the same index; for example, y 45 becomes
        // 67 with rows of 30.
        QCOMPARE(SearchResultView::indexForPosition(groups(groupSizes), QPoint(50, 3 * y / 2), 3 * kRow / 2), index);
    }

    void rowRects()
    {
        const Entries entries = groups({1, 2, 1});
        // A rectangle is one row high even for a one-entry group: index 3 starts after four rows,
        // at 80, or at 124 with rows of 31.
        QCOMPARE(SearchResultView::rectForIndex(entries, 0, 300, kRow), QRect(0, 0, 300, 20));
        QCOMPARE(SearchResultView::rectForIndex(entries, 2, 300, kRow), QRect(0, 60, 300, 20));
        QCOMPARE(SearchResultView::rectForIndex(entries, 3, 300, kRow), QRect(0, 80, 300, 20));
        QCOMPARE(SearchResultView::rectForIndex(entries, 3, 300, 31), QRect(0, 124, 300, 31));
    }

    void listWindowUnderTheField()
    {
        FieldWindow w;
        QTest::keyClicks(w.field, QStringLiteral("a"));
        ResultChildWindow *list = w.field->childWindow();
        QVERIFY(list->isVisible());
        // Anna's two numbers, then Bob (Annaberg) with one number in a group two rows high.
        QCOMPARE(w.results().arrangedObjects().size(), 3);
        // Four rows of 20: Anna's two numbers plus Bob's two-row group.
        QCOMPARE(list->height(), 80);
        const QPoint fieldBottom = w.field->mapToGlobal(QPoint(0, w.field->height()));
        // The list hangs from the field's bottom edge in global coordinates and reaches 62 pixels
        // past it on each side.
        QCOMPARE(list->geometry().top(), fieldBottom.y());
        QCOMPARE(list->geometry().left(), fieldBottom.x() - 62);
        QCOMPARE(list->width(), w.field->width() + 124);
        // The list never becomes the active window, so keys keep going to the field.
        QVERIFY(!list->isActiveWindow());

        // A click on the lower half of Bob's group selects his number; a double click chooses it.
        SearchResultView *view = list->searchResultView();
        // y 75 is in the lower row (60 to 80) of Bob's group, the row that holds his number, so it
        // selects index 2.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(60, 75));
        QCOMPARE(w.results().selectionIndexes(), QList<int> {2});
        // The Up key in the field moves the same selection the mouse set.
        QTest::keyClick(w.field, Qt::Key_Up);
        QCOMPARE(w.results().selectionIndexes(), QList<int> {1});
        const QString error = quorvel::test::saveScreenshot(list, m_output, QStringLiteral("result-list"), 12);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A double click chooses the entry as Return would and closes the list.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(60, 75));
        QCOMPARE(w.field->objectValue(), QStringList {w.uniqueIDOf(QStringLiteral("0301299"))});
        QVERIFY(!list->isVisible());
    }

    // The desktop's usual font and large ones: the rows grow so that the number, the label and
    // the two name lines fit, the window follows, and it follows a font changed while it shows.
    void followsTheDesktopFont_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::newRow("usual font") << 0.0;
        QTest::newRow("16 pt") << 16.0;
        QTest::newRow("24 pt") << 24.0;
    }

    void followsTheDesktopFont()
    {
        QFETCH(qreal, points);
        // points 0.0 stands for the desktop's usual font; desktopFont.set changes it again later
        // in the test.
        quorvel::test::DesktopFont desktopFont(points);
        FieldWindow w;
        w.window.resize(420, 90);
        QTest::keyClicks(w.field, QStringLiteral("a"));
        ResultChildWindow *list = w.field->childWindow();
        QVERIFY(list->isVisible());
        SearchResultView *view = list->searchResultView();

        // Checks that a row is at least the standard height and taller than each of its fonts'
        // lines, and that the list and window are four rows high.
        const auto checkRows = [&] {
            const int row = view->rowHeight();
            QVERIFY(row >= kRow);
            const QFont base = view->font();
            QVERIFY(QFontMetrics(SearchResultView::numberFont(base)).height() < row);
            QVERIFY(QFontMetrics(SearchResultView::labelFont(base)).height() < row);
            // Two name lines in a one-number group.
            QVERIFY(2 * QFontMetrics(SearchResultView::nameFont(base)).height() < 2 * row);
            // Anna's two rows and Bob's group of two rows.
            QTRY_COMPARE(list->height(), 4 * row);
            QCOMPARE(view->height(), 4 * row);
        };
        checkRows();
        // At 16 points and above the rows must grow past the standard height.
        if (points >= 16)
            QVERIFY(view->rowHeight() > kRow);
        // The lower half of Bob's group is his number, at any row height.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(60, 3 * view->rowHeight() + view->rowHeight() / 2));
        QCOMPARE(w.results().selectionIndexes(), QList<int> {2});
        const QString error = quorvel::test::saveScreenshot(list, m_output,
            QStringLiteral("result-list-%1pt").arg(points), 12);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The desktop's font changed while the list shows.
        const int before = view->rowHeight();
        // The font moves to the other side of 16 points (large to usual, usual to 20) so that the
        // row height has to change.
        desktopFont.set(points >= 16 ? 0.0 : 20.0);
        // Waits until the font change has reached the view while the list is still showing.
        QTRY_VERIFY(view->rowHeight() != before);
        checkRows();
    }

private:
    QString m_output;
};

// Creates the application, runs each private slot as a test with its _data rows, and returns the
// result.
QTEST_MAIN(TestContactSearchField)
#include "tst_contactsearchfield.moc"
