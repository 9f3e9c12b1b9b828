// The panel views and cells: their drawing plans read as shapes, the focus-following side panel,
// the plain-click menu button, hover pictures, highlighted text and the hover gear.
#include "CallListDelegate.h"
#include "CustomView.h"
#include "FontScale.h"
#include "CustomView2.h"
#include "DesktopAccess.h"
#include "GradientSideView.h"
#include "PaletteTones.h"
#include "../support/Palettes.h"
#include "HoverButtonCell.h"
#include "QVContextButton.h"
#include "QVHighlightedTextCell.h"
#include "QVTrackingView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <algorithm>

using namespace quorvel;

namespace {

constexpr qreal kWidth = 400;

QColor grey(qreal level)
{
    return DrawingPlans::white(level);
}

// The plan's filled steps whose shapes cover the horizontal line at y (y-up).
DrawingPlan stepsCovering(const DrawingPlan &plan, qreal x, qreal y)
{
    DrawingPlan found;
    for (const PlanStep &step : plan) {
        if (step.kind == PlanStep::Kind::Fill && step.path.contains(QPointF(x, y)))
            found << step;
    }
    return found;
}

bool hasBandAt(const DrawingPlan &plan, const QRectF &rect, int angle)
{
    for (const PlanStep &step : plan) {
        if (step.gradient && step.gradient->angle == angle && step.bounds() == rect)
            return true;
    }
    return false;
}

void sendEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

} // namespace

class TestCustomViews : public QObject
{
    Q_OBJECT

private slots:
    void collapsedBodyIsOneRoundedGradient()
    {
        const QRectF frame(0, 0, kWidth, CustomView::collapsedHeight);
        const DrawingPlan plan = CustomView::plan(test::lightPalette(), frame);
        QCOMPARE(plan.size(), 1);
        QCOMPARE(plan.first().bounds(), frame);
        QCOMPARE(plan.first().gradient, (PlanGradient { grey(0.788), grey(0.957), 90 }));
        // Rounded: the very corners are left out.
        QVERIFY(!plan.first().path.contains(QPointF(0.5, 0.5)));
        QVERIFY(!plan.first().path.contains(QPointF(kWidth - 0.5, 99.5)));
        QVERIFY(plan.first().path.contains(QPointF(8, 0.5)));
        // Under a header grown with a large font, collapsed is that header and the bottom strip.
        const QRectF taller(0, 0, kWidth, 120 + CustomView::bottomHeight);
        QCOMPARE(CustomView::plan(test::lightPalette(), taller, 120).size(), 1);
        QCOMPARE(CustomView::plan(test::lightPalette(), taller, 120).first().bounds(), taller);
        QVERIFY(CustomView::plan(test::lightPalette(), taller).size() > 1);
    }

    void bodyBands_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("header");
        QTest::addColumn<qreal>("middle");
        QTest::addColumn<bool>("headerShadow");
        QTest::newRow("120: short band, no header shadow") << 120 << 89 << 20.0 << false;
        QTest::newRow("141: full band, no header shadow") << 141 << 89 << 130.0 << false;
        QTest::newRow("200: full band and header shadow") << 200 << 89 << 130.0 << true;
        QTest::newRow("230: expanded panel") << 230 << 89 << 130.0 << true;
        // A header grown to 120 with a large font: every edge moves up by 31.
        QTest::newRow("header 100, 131: short band") << 131 << 100 << 20.0 << false;
        QTest::newRow("header 120, 172: no header shadow yet") << 172 << 120 << 130.0 << false;
        QTest::newRow("header 120, 261: expanded panel") << 261 << 120 << 130.0 << true;
    }

    void bodyBands()
    {
        QFETCH(int, height);
        QFETCH(int, header);
        QFETCH(qreal, middle);
        QFETCH(bool, headerShadow);
        const DrawingPlan plan = CustomView::plan(test::lightPalette(), QRectF(0, 0, kWidth, height), header);

        const DrawingPlan band = stepsCovering(plan, 200, 11 + middle / 2);
        QCOMPARE(band.size(), 1);
        QCOMPARE(band.first().bounds(), QRectF(0, 11, kWidth, middle));
        QCOMPARE(band.first().color, grey(0.902));
        // Nothing but the band above it: the header is the other view's.
        QVERIFY(stepsCovering(plan, 200, 11 + middle + 0.5).isEmpty());

        QVERIFY(hasBandAt(plan, QRectF(0, 11, kWidth, 6), -90));
        const qreal shadowY = height - header - 6;
        QCOMPARE(hasBandAt(plan, QRectF(0, shadowY, 325, 6), 90), headerShadow);
        QCOMPARE(hasBandAt(plan, QRectF(350, shadowY, kWidth - 350, 6), 90), headerShadow);
        if (headerShadow) {
            // The gap under the header's notch stays free of shadow.
            for (const PlanStep &step : stepsCovering(plan, 337, shadowY + 3))
                QVERIFY(!step.gradient || step.gradient->start != grey(0.898));
        }

        const DrawingPlan bottom = stepsCovering(plan, 200, 5);
        QCOMPARE(bottom.size(), 1);
        QCOMPARE(bottom.first().bounds(), QRectF(0, 0, kWidth, 11));
        QCOMPARE(bottom.first().gradient, (PlanGradient { grey(0.804), grey(0.788), -90 }));
        QVERIFY(!bottom.first().path.contains(QPointF(0.5, 0.5)));
        QVERIFY(bottom.first().path.contains(QPointF(0.5, 10.5)));
    }

    void shortBodyHasNoMiddleBand()
    {
        const DrawingPlan plan = CustomView::plan(test::lightPalette(), QRectF(0, 0, kWidth, 95));
        QVERIFY(stepsCovering(plan, 200, 13).size() == 1); // the shadow band at y 11 only
        QVERIFY(stepsCovering(plan, 200, 20).isEmpty());
    }

    void headerNotch_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("header");
        QTest::addColumn<bool>("notch");
        QTest::newRow("120") << 120 << 89 << false;
        QTest::newRow("125") << 125 << 89 << false;
        QTest::newRow("126") << 126 << 89 << true;
        QTest::newRow("230") << 230 << 89 << true;
        // Below the usual height a header keeps the usual height.
        QTest::newRow("230, header asked 60") << 230 << 60 << true;
        QTest::newRow("header 120, 156") << 156 << 120 << false;
        QTest::newRow("header 120, 157") << 157 << 120 << true;
        QTest::newRow("header 120, 261") << 261 << 120 << true;
    }

    void headerNotch()
    {
        QFETCH(int, height);
        QFETCH(int, header);
        QFETCH(bool, notch);
        const int drawn = std::max(header, 89);
        const DrawingPlan plan = CustomView2::plan(test::lightPalette(), QRectF(0, 0, kWidth, height), header);
        const PlanStep &top = plan.first();
        QCOMPARE(top.bounds(), QRectF(0, height - drawn, kWidth, drawn));
        QCOMPARE(top.gradient, (PlanGradient { grey(0.808), grey(0.957), 90 }));
        QVERIFY(!top.path.contains(QPointF(0.5, height - 0.5)));
        QVERIFY(top.path.contains(QPointF(0.5, height - drawn + 0.5)));
        QCOMPARE(plan.size(), notch ? 3 : 1);
        if (!notch)
            return;

        const PlanStep &fill = plan.at(1);
        QCOMPARE(fill.color, grey(0.902));
        QCOMPARE(fill.bounds(), QRectF(325, height - drawn, 24, 15));
        // The notch sits over the gap the body leaves in its header shadow.
        QVERIFY(fill.bounds().left() >= CustomView::gapStart);
        QVERIFY(fill.bounds().right() <= CustomView::gapEnd);
        const DrawingPlan body = CustomView::plan(test::lightPalette(), QRectF(0, 0, kWidth, height), header);
        for (const PlanStep &step : stepsCovering(body, 337, height - drawn - 3))
            QVERIFY(!step.gradient);

        const PlanStep &outline = plan.at(2);
        QCOMPARE(outline.kind, PlanStep::Kind::Stroke);
        QCOMPARE(outline.color, grey(0.6));
        QCOMPARE(outline.lineWidth, 1.0);
        QCOMPARE(outline.path.elementAt(0).x, 324.0);
        QCOMPARE(outline.path.currentPosition(), QPointF(350, height - drawn));
        QVERIFY(outline.shadow);
        QCOMPARE(outline.shadow->offset, QPointF(0, -2));
    }

    void panelIsPaintedTheRightWayUp()
    {
        CustomView body;
        body.resize(int(kWidth), 230);
        QImage image(body.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        body.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The middle band is low in the view (y-up 11 to 141), the top 89 rows are left for the header.
        QCOMPARE(QColor(image.pixel(200, 230 - 60)).red(), 230);
        QCOMPARE(qAlpha(image.pixel(200, 20)), 0);
    }

    // On a dark palette the panels are dark and their texts' ink light: every fill and stroke of
    // the call-monitor panels and the side panel lies on the dark side, and the ink reads on them.
    void panelsTurnDarkOnADarkPalette()
    {
        const QPalette dark = test::darkPalette();
        const QList<DrawingPlan> plans { CustomView::plan(dark, QRectF(0, 0, kWidth, CustomView::collapsedHeight)),
            CustomView::plan(dark, QRectF(0, 0, kWidth, 200)), CustomView2::plan(dark, QRectF(0, 0, kWidth, 200)),
            GradientSideView::plan(dark, QRectF(0, 0, 200, 300), true),
            GradientSideView::plan(dark, QRectF(0, 0, 200, 300), false) };
        const QColor ink = dark.color(QPalette::WindowText);
        for (const DrawingPlan &plan : plans) {
            for (const PlanStep &step : plan) {
                const QList<QColor> colours
                    = step.gradient ? QList<QColor> { step.gradient->start, step.gradient->end } : QList<QColor> { step.color };
                for (const QColor &colour : colours)
                    QVERIFY2(colour.lightnessF() < 0.6, qPrintable(colour.name()));
            }
            // The first fill is the one the texts lie on.
            const PlanStep &body = plan.first();
            for (const QColor &colour : body.gradient ? QList<QColor> { body.gradient->start, body.gradient->end } : QList<QColor> { body.color })
                QVERIFY2(PaletteTones::contrast(colour, ink) >= 4.5, qPrintable(colour.name()));
        }
    }

    void sidePanelFollowsFocus()
    {
        const DrawingPlan focused = GradientSideView::plan(test::lightPalette(), QRectF(0, 0, 200, 300), true);
        const DrawingPlan plain = GradientSideView::plan(test::lightPalette(), QRectF(0, 0, 200, 300), false);
        QCOMPARE(focused.first().gradient->angle, 270);
        QCOMPARE(focused.first().gradient->start, QColor::fromRgbF(0.887f, 0.906f, 0.932f));
        QCOMPARE(plain.first().gradient->start, QColor::fromRgbF(0.96f, 0.961f, 0.96f));
        QCOMPARE(plain.first().bounds(), QRectF(0, 0, 200, 300));

        QWidget window;
        auto *side = new GradientSideView(&window);
        side->setGeometry(0, 0, 120, 200);
        QWidget other;
        window.show();
        other.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        QTRY_VERIFY(side->isFocusedLook());
        const QColor focusedTop = side->grab().toImage().pixelColor(60, 1);

        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, quorvel::test::hangMs));
        QVERIFY(!side->isFocusedLook());
        const QColor plainTop = side->grab().toImage().pixelColor(60, 1);
        QVERIFY(plainTop != focusedTop);
        QVERIFY(plainTop.blue() < 250 && plainTop.red() > focusedTop.red());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        QVERIFY(side->isFocusedLook());
        // The application going to the background takes the focused look away, though the
        // window keeps its focus within the application. The offscreen platform never leaves
        // the foreground, so the test announces it as a desktop's platform would.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(window.isActiveWindow());
        QVERIFY(!side->isFocusedLook());
        QCOMPARE(side->grab().toImage().pixelColor(60, 1), plainTop);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(side->isFocusedLook());
    }

    void contextButtonOpensOnLeftPressOnly()
    {
        QWidget window;
        auto *button = new QVContextButton(&window);
        button->setGeometry(40, 30, 60, 24);
        QMenu menu;
        menu.addAction(QStringLiteral("One"));
        button->setMenu(&menu);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));

        QTest::mousePress(button, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!menu.isVisible());

        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(menu.pos(), button->mapToGlobal(button->rect().center()));
        menu.hide();
        QTRY_VERIFY(!button->isDown());
    }

    void hoverCellSwapsPictures()
    {
        QToolButton button;
        const QIcon normal(QStringLiteral(":/monitor/btn_dial.svg"));
        const QIcon alternate(QStringLiteral(":/monitor/btn_dial_selected.svg"));
        button.setIcon(normal);
        auto *cell = new HoverButtonCell(&button, alternate);
        QCOMPARE(HoverButtonCell::forButton(&button), cell);

        sendEnter(&button);
        QCOMPARE(button.icon().cacheKey(), alternate.cacheKey());
        sendEnter(&button); // a second enter keeps the first remembered picture
        sendLeave(&button);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());
        sendLeave(&button);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());

        // New pictures while the pointer is over the button: the new alternate shows, the new
        // normal one comes back on leaving.
        const QIcon hangUp(QStringLiteral(":/monitor/btn_hangup.svg"));
        const QIcon hangUpSelected(QStringLiteral(":/monitor/btn_hangup_selected.svg"));
        sendEnter(&button);
        cell->setIcons(hangUp, hangUpSelected);
        QCOMPARE(button.icon().cacheKey(), hangUpSelected.cacheKey());
        sendLeave(&button);
        QCOMPARE(button.icon().cacheKey(), hangUp.cacheKey());
    }

    void hoverCellWithoutAlternateNeverChanges()
    {
        QToolButton button;
        const QIcon normal(QStringLiteral(":/monitor/btn_list.svg"));
        button.setIcon(normal);
        new HoverButtonCell(&button);
        sendEnter(&button);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());
        sendLeave(&button);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());
    }

    void highlightedTextFollowsThePalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << test::lightPalette();
        QTest::newRow("dark") << test::darkPalette();
    }

    // Selected rows in the palette's highlighted text, others in its text colour, whatever the
    // model gives; on the light palette that is white and black.
    void highlightedTextFollowsThePalette()
    {
        QFETCH(QPalette, palette);
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), QStringLiteral("Anna"));
        // A colour of the model's own does not win over the cell's.
        model.setData(model.index(1, 0), QColor(Qt::red), Qt::ForegroundRole);
        QVHighlightedTextCell cell;
        for (int row = 0; row < 2; ++row) {
            for (const bool selected : { true, false }) {
                QStyleOptionViewItem option;
                option.palette = palette;
                if (selected)
                    option.state |= QStyle::State_Selected;
                cell.initStyleOption(&option, model.index(row, 0));
                const QColor expected = palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
                QCOMPARE(option.palette.color(QPalette::Active, QPalette::Text), expected);
                QCOMPARE(option.palette.color(QPalette::Inactive, QPalette::HighlightedText), expected);
            }
        }
        if (palette == test::lightPalette()) {
            QCOMPARE(QVHighlightedTextCell::textColor(palette, true), QColor(Qt::white));
            QCOMPARE(QVHighlightedTextCell::textColor(palette, false), QColor(Qt::black));
        }
    }

    // A call's kind is a picture in a line of text: the style's 16 pixels at the usual font, as tall
    // as the text at a large one, drawn sharp from its SVG at the screen's pixels. Both lists'
    // cells (the caller list's and the call monitor's) size it so.
    void kindPicturesFollowTheFont_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<qreal>("pixelRatio");
        QTest::newRow("9 pt") << 9.0 << 1.0;
        QTest::newRow("16 pt") << 16.0 << 1.0;
        QTest::newRow("16 pt at twice the pixels") << 16.0 << 2.0;
        QTest::newRow("24 pt") << 24.0 << 1.0;
    }

    void kindPicturesFollowTheFont()
    {
        QFETCH(qreal, points);
        QFETCH(qreal, pixelRatio);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        const int side = iconSideForFont(font);
        QCOMPARE(side, std::max(16, QFontMetrics(font).height()));
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QIcon(QStringLiteral(":/callerlist/1.svg")), Qt::DecorationRole);
        CallListDelegate list;
        QVHighlightedTextCell monitor;
        // The arrow's extent as a cell draws it at a font, on a device of that pixel ratio.
        const auto drawnArrow = [&model](QStyledItemDelegate *cell, const QFont &cellFont, qreal ratio) {
            const int square = iconSideForFont(cellFont);
            QStyleOptionViewItem option;
            option.font = cellFont;
            option.fontMetrics = QFontMetrics(cellFont);
            option.decorationSize = QSize(16, 16);
            option.rect = QRect(0, 0, square + 12, square + 8);
            option.palette = test::lightPalette();
            option.state = QStyle::State_Enabled;
            QImage drawn(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            {
                QPainter painter(&drawn);
                cell->paint(&painter, option, model.index(0, 0));
            }
            // Whatever differs from the cell's ground (the list paints its stripe first).
            const QRgb ground = drawn.pixel(0, 0);
            QRect ink;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (drawn.pixel(x, y) != ground)
                        ink |= QRect(x, y, 1, 1);
                }
            }
            return std::max(ink.width(), ink.height());
        };
        QFont usual = font;
        usual.setPixelSize(10);
        for (QStyledItemDelegate *cell : std::initializer_list<QStyledItemDelegate *> { &list, &monitor }) {
            QStyleOptionViewItem option;
            option.font = font;
            option.fontMetrics = QFontMetrics(font);
            option.decorationSize = QSize(16, 16);
            QVERIFY(cell->sizeHint(option, model.index(0, 0)).height() >= side);
            // At the style's 16 pixels, and in proportion to the square at this font.
            const int atSixteen = drawnArrow(cell, usual, 1);
            QVERIFY(atSixteen > 0);
            const int drawn = drawnArrow(cell, font, pixelRatio);
            const qreal expected = atSixteen * side * pixelRatio / 16;
            QVERIFY2(qAbs(drawn - expected) <= 2 * pixelRatio,
                qPrintable(QStringLiteral("%1 drawn, %2 expected").arg(drawn).arg(expected)));
            if (points >= 16)
                QVERIFY(drawn > atSixteen * pixelRatio);
        }
    }

    // A picture button is named from its tool tip until the program names it: a name the program
    // gives after the button was first drawn stays when the tool tip changes later.
    void pictureButtonsKeepTheProgramsName()
    {
        DesktopAccess::install();
        QWidget window;
        auto *named = new QToolButton(&window);
        auto *unnamed = new QToolButton(&window);
        for (QToolButton *button : { named, unnamed })
            button->setIcon(QIcon(QStringLiteral(":/callerlist/1.svg")));
        // Drawn (polished) before the program names it, with no tool tip yet.
        named->ensurePolished();
        unnamed->ensurePolished();
        named->setAccessibleName(QStringLiteral("Show in address book"));
        for (const QString &tip : { QString(), QStringLiteral("Anna Berg"), QStringLiteral("<b>Bob</b>") }) {
            named->setToolTip(tip);
            unnamed->setToolTip(tip);
            QCOMPARE(named->accessibleName(), QStringLiteral("Show in address book"));
            QCOMPARE(unnamed->accessibleName(), QTextDocumentFragment::fromHtml(tip).toPlainText());
        }
        // A description of the program's own stays too.
        named->setAccessibleDescription(QStringLiteral("Opens the contact"));
        named->setToolTip(QStringLiteral("<i>Carla</i>"));
        QCOMPARE(named->accessibleDescription(), QStringLiteral("Opens the contact"));
    }

    void gearShowsOverTheViewAndTheStripAbove()
    {
        QWidget window;
        window.resize(300, 220);
        auto *view = new QVTrackingView(&window);
        view->setGeometry(0, 50, 300, 170);
        auto *gear = new QToolButton;
        view->setButton(gear);
        QCOMPARE(gear->parentWidget(), view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QCOMPARE(gear->geometry().topRight(), QPoint(view->width() - 1, 0));
        QVERIFY(gear->icon().isNull());

        const auto at = [&](int y) { return window.mapToGlobal(QPoint(150, y)); };
        view->pointerMoved(at(20)); // above the strip
        QVERIFY(gear->icon().isNull());
        view->pointerMoved(at(30)); // in the 22 pixels above the view
        QVERIFY(!gear->icon().isNull());
        view->pointerMoved(at(120));
        QVERIFY(view->isTracking());
        view->pointerMoved(at(27));
        QVERIFY(gear->icon().isNull());

        // The window's own pointer events drive it.
        QTest::mouseMove(&window, QPoint(150, 40));
        QTRY_VERIFY(!gear->icon().isNull());
        sendLeave(&window);
        QVERIFY(gear->icon().isNull());
        QVERIFY(!view->isTracking());
    }
};

QTEST_MAIN(TestCustomViews)
#include "tst_customviews.moc"
