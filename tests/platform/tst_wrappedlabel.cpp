/*
 * Checks that WrappedLabel, used through QLabel's own setters, answers sizeHint, minimumSizeHint
 * and heightForWidth exactly as a plain QLabel does. Both labels get the same text, word wrap and
 * plain text format, and are compared once before any change. Each data row then applies the same
 * change to both, and they are compared again, so a stale answer would show as a difference.
 */
#include "WrappedLabel.h"

#include <QTest>

#include <functional>

using namespace quorvel;

// A wrapped label keeps its measurements while nothing they depend on changes: after each kind
// of change it answers what a plain label with the same settings answers, at every width.
class TestWrappedLabel : public QObject
{
    Q_OBJECT

private:
    using Change = std::function<void(QLabel &)>;

    // Compares both size hints, then the height at several widths; 120 is asked again after other
    // widths, so an answer remembered for it is checked as well.
    static void compareAtWidths(const QLabel &plain, const WrappedLabel &wrapped)
    {
        QCOMPARE(wrapped.sizeHint(), plain.sizeHint());
        QCOMPARE(wrapped.minimumSizeHint(), plain.minimumSizeHint());
        for (const int width : {40, 120, 200, 333, 600, 120})
            QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
    }

private slots:
    void followsEveryChange_data()
    {
        // Each row is a function applied the same way to both labels through the QLabel interface.
        QTest::addColumn<Change>("change");
        const QString longer = QStringLiteral("A longer text that the label wraps over more lines than the one before it, "
                                              "at every width asked for.");
        QTest::newRow("text") << Change([longer](QLabel &label) { label.setText(longer); });
        QTest::newRow("font") << Change([](QLabel &label) {
            QFont larger = label.font();
            // 1.6 times the point size, so text measurements differ from before the change.
            larger.setPointSizeF(larger.pointSizeF() * 1.6);
            label.setFont(larger);
        });
        QTest::newRow("bold font") << Change([](QLabel &label) {
            QFont bold = label.font();
            bold.setBold(true);
            label.setFont(bold);
        });
        QTest::newRow("margins") << Change([](QLabel &label) { label.setContentsMargins(9, 4, 17, 6); });
        QTest::newRow("margin") << Change([](QLabel &label) { label.setMargin(7); });
        QTest::newRow("indent") << Change([](QLabel &label) { label.setIndent(30); });
        QTest::newRow("widest") << Change([](QLabel &label) { label.setMaximumWidth(150); });
        QTest::newRow("no wrap") << Change([](QLabel &label) { label.setWordWrap(false); });
        // Switches to rich text and sets markup, so both the format and the text change in one
        // step.
        QTest::newRow("rich text") << Change([](QLabel &label) {
            label.setTextFormat(Qt::RichText);
            label.setText(QStringLiteral("<b>Bold</b> words and <i>more</i> words to wrap here and there"));
        });
        // Clearing leaves the labels with no text, the empty case of every measurement.
        QTest::newRow("empty") << Change([](QLabel &label) { label.clear(); });
    }

    void followsEveryChange()
    {
        QFETCH(Change, change);
        const QString text = QStringLiteral("The router is looked for on your network; choose it in the list, "
                                            "or type its address.");
        QLabel plain(text);
        WrappedLabel wrapped(text);
        // The cast lets both labels be set up through the same QLabel pointer, so they get
        // identical settings.
        for (QLabel *label : {&plain, static_cast<QLabel *>(&wrapped)}) {
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
        }
        // Measured before the change, so that stale answers would show.
        compareAtWidths(plain, wrapped);
        // Applied to the plain label first, then to the wrapped one, before they are measured
        // again.
        change(plain);
        change(wrapped);
        compareAtWidths(plain, wrapped);
    }
};

QTEST_MAIN(TestWrappedLabel)
#include "tst_wrappedlabel.moc"
