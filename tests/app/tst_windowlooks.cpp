// Every window of the program as a user sees it, in the palette, language and scale the test run
// is given (QUORVEL_LOOK_PALETTE light or dark, QUORVEL_LOOK_LANG en or de, QT_SCALE_FACTOR), at
// its own size and fitted into a 1024x600 screen. Each leaves a screenshot under
// test-output/tst_windowlooks/ for a person to look at; on a dark palette no window may show
// large light areas (rows, panels or sheets drawn white), and the caller list's columns hold
// their titles and their usual texts at the window's own width.
#include "AssistantWindow.h"
#include "CallListColumns.h"
#include "CallMemos.h"
#include "CallerlistSheets.h"
#include "IPhoneTableView.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "PaletteTones.h"
#include "PreferencesWindow.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallmonitorWindow.h"
#include "QVMemoWindow.h"
#include "QVNewCallWindow.h"
#include "QVPreferencesManager.h"
#include "QtTranslations.h"
#include "RVUserDefaults.h"
#include "RecordingQuestionPresenter.h"
#include "Screenshots.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "SqliteDatabase.h"
#include "StatisticsSheet.h"
#include "StatusMenuView.h"
#include "StreamListener.h"
#include "TopLevelWindow.h"
#include "TrafficWindow.h"
#include "UserDefaults.h"
#include "WindowRegistrations.h"
#include "../support/Palettes.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quorvel;

namespace {

QString setting(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// The share of pixels lighter than a sheet of paper on a dark desktop may be.
double lightShare(const QImage &image)
{
    qint64 light = 0;
    qint64 all = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            ++all;
            if (QColor(image.pixel(x, y)).lightnessF() > 0.8)
                ++light;
        }
    }
    return all ? double(light) / double(all) : 0;
}

} // namespace

class TestWindowLooks : public QObject
{
    Q_OBJECT

private:
    QString m_palette;
    QString m_language;
    QString m_folder;
    QString m_suffix;
    MemoryKeyring m_keyring;
    std::unique_ptr<testing::RecordingQuestionPresenter> m_questions;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_menuView;
    std::unique_ptr<WindowRegistrations> m_windows;

    bool dark() const { return m_palette == QLatin1String("dark"); }

    // Calls of two days with long own numbers, names and a memo.
    static void fillStore(const QString &profile)
    {
        QVCallinglist &store = *QVCallinglist::sharedInstance();
        SqliteDatabase db = store.openDatabase();
        SqliteStatement insert = db.prepare(
            QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, "
                           "duration) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        const QDateTime newest(QDate::currentDate(), QTime(9, 12));
        for (int i = 0; i < 14; ++i) {
            insert.reset();
            insert.bindAll({ QVCallinglist::profileNumber(profile), 1 + i % 3, newest.addSecs(-qint64(i) * 5 * 3600).toSecsSinceEpoch(),
                QStringLiteral("030%1").arg(1234567 + i), i % 2 ? QStringLiteral("Fon 1") : QStringLiteral("Anrufbeantworter 1"),
                i % 3 ? QStringLiteral("Internet: 030 12345678") : QStringLiteral("Festnetz"),
                QStringLiteral("0:%1").arg(i * 4 % 60, 2, 10, QLatin1Char('0')) });
            insert.execute();
        }
        store.insertCallerWithName(QStringLiteral("Erika Mustermann"), QStringLiteral("0301234567"), QString(), QString());
        store.insertCallerWithName(QStringLiteral("Hans Meier"), QStringLiteral("0301234568"), QString(), QString());
        store.refreshCallsCounterForProfile(profile);
        CallMemos::setMemoForProfile(store, profile, QStringLiteral("0301234567"), newest,
            QStringLiteral("Offer"), QStringLiteral("Call back about the offer on Monday."));
    }


    // Saves the window at its own size and fitted into 1024x600; on a dark palette checks that
    // it is not mostly light.
    void look(QWidget *window, const QString &name)
    {
        QVERIFY2(window, qPrintable(name));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, quorvel::test::hangMs));
        QApplication::processEvents();
        const QString base = name + m_suffix;
        QString error = test::saveScreenshot(window, m_folder, base, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (dark()) {
            const double share = lightShare(window->grab().toImage());
            QVERIFY2(share < 0.12, qPrintable(QStringLiteral("%1: %2 of it light").arg(base).arg(share)));
        }
        // A small screen: the window as large as a 1024x600 screen leaves room for, no larger.
        const QSize small = window->size().boundedTo(QSize(1024, 600 - 40));
        if (small != window->size() && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
            const QSize before = window->size();
            window->resize(small.expandedTo(window->minimumSizeHint()).boundedTo(QSize(1024, 560)));
            QApplication::processEvents();
            error = test::saveScreenshot(window, m_folder, base + QStringLiteral("-1024x600"), 20);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            window->resize(before);
            QApplication::processEvents();
        }
    }

private slots:
    void initTestCase()
    {
        m_palette = setting("QUORVEL_LOOK_PALETTE", "light");
        m_language = setting("QUORVEL_LOOK_LANG", "en");
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        m_suffix = QLatin1Char('-') + m_palette + QLatin1Char('-') + m_language
            + (scale.isEmpty() ? QString() : QStringLiteral("-scale") + scale);
        m_folder = test::screenshotFolder(QStringLiteral("tst_windowlooks"));
        QVERIFY(!m_folder.isEmpty());

        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(dark() ? test::darkPalette() : test::lightPalette());
        LocalizedStrings::setLanguage(m_language);
        QLocale::setDefault(QLocale(m_language == QLatin1String("de") ? QStringLiteral("de_DE") : QStringLiteral("en_GB")));
        QtTranslations::install(*qApp, m_language);

        Keyring::setShared(&m_keyring);
        RVUserDefaults::userDefaults().resetDomain();
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.startUp();
        manager.activateCurrentLocationForID(manager.addNewLocation());
        const auto location = manager.currentPreferences();
        // No router answers here, and no name is looked up: a loopback address nothing listens on.
        location->setHostName(QStringLiteral("127.0.107.9"));
        location->setUseNotifier(false);
        location->setUseNotifications(false);
        fillStore(location->activeProfile());

        m_questions = std::make_unique<testing::RecordingQuestionPresenter>();
        m_model = std::make_unique<ShellMenuModel>(*m_questions);
        m_menuView = std::make_unique<StatusMenuView>(*m_model);
        m_windows = std::make_unique<WindowRegistrations>(*m_menuView);
    }

    void cleanupTestCase()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        m_windows.reset();
        Keyring::setShared(nullptr);
    }

    void callerList()
    {
        // All calls, not only the new ones.
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        ShellRegistry::shared().openCallinglistWindow();
        auto *window = test::topLevelWindow<QVCallerlistWindow>();
        QVERIFY(window);
        QTRY_VERIFY(window->listTable()->model()->rowCount() > 10);
        look(window, QStringLiteral("callerlist"));

        // At the window's own width every title and the usual texts fit their columns.
        IPhoneTableView *list = window->listTable();
        const QHeaderView *header = list->horizontalHeader();
        const QFontMetrics cells(list->font());
        for (int column = 0; column < CallListColumns::Count; ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                qPrintable(QStringLiteral("%1: %2 < %3").arg(list->model()->headerData(column, Qt::Horizontal).toString())
                               .arg(header->sectionSize(column)).arg(header->sectionSizeHint(column))));
        const int line = header->sectionSize(CallListColumns::Line);
        QVERIFY2(cells.horizontalAdvance(QStringLiteral("Internet: 030 12345678")) + 8 <= line, qPrintable(QString::number(line)));
        QVERIFY(header->sectionSize(CallListColumns::Name) >= 120);
    }

    void statistics()
    {
        auto *window = test::topLevelWindow<QVCallerlistWindow>();
        QVERIFY(window);
        window->sheets()->openStatistics();
        StatisticsSheet *sheet = window->sheets()->statisticsSheet();
        QVERIFY(sheet);
        look(sheet, QStringLiteral("statistics"));
        sheet->close();
    }

    void memos()
    {
        ShellRegistry::shared().openMemoWindow();
        look(test::topLevelWindow<QVMemoWindow>(), QStringLiteral("memos"));
    }

    void callMonitor()
    {
        StreamListener &listener = StreamListener::sharedInstance();
        UserDefaults::standard().setValue(QStringLiteral("monitorOpenExternCalls"), true);
        listener.handleMessage("15.06.25 12:00:00;RING;1;0301234567;12345678;SIP0;");
        listener.handleMessage("15.06.25 12:00:05;RING;2;0409876543;12345678;SIP0;");
        QTRY_VERIFY(test::topLevelWindow<QVCallmonitorWindow>());
        look(test::topLevelWindow<QVCallmonitorWindow>(), QStringLiteral("callmonitor"));
    }

    void newCall()
    {
        ShellRegistry::shared().openNewCallWindow(true);
        look(test::topLevelWindow<QVNewCallWindow>(), QStringLiteral("newcall"));
    }

    void traffic()
    {
        ShellRegistry::shared().openTrafficPanel();
        look(test::topLevelWindow<TrafficWindow>(), QStringLiteral("traffic"));
    }

    void preferences()
    {
        ShellRegistry::shared().openPreferenceWindow();
        auto *window = test::topLevelWindow<PreferencesWindow>();
        look(window, QStringLiteral("preferences"));
        // The pane bar's pictures: all of one size at this scale, none smaller than asked for.
        const QList<QAction *> panes = window->findChildren<QAction *>();
        int pictures = 0;
        for (QAction *action : panes) {
            if (!action->isCheckable() || action->icon().isNull())
                continue;
            ++pictures;
            const QPixmap pixmap = action->icon().pixmap(QSize(32, 32), window->devicePixelRatioF());
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(32, 32));
        }
        QVERIFY(pictures >= 7);
    }

    void assistant()
    {
        ShellRegistry::shared().openAssistant(true);
        look(test::topLevelWindow<AssistantWindow>(), QStringLiteral("assistant"));
    }

    void about()
    {
        QAction *about = nullptr;
        for (QAction *action : m_menuView->menu()->actions()) {
            if (action->text() == LocalizedStrings::lookup(QStringLiteral("menuAbout")))
                about = action;
        }
        QVERIFY(about);
        about->trigger();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            || [&box] {
                   for (QWidget *window : QApplication::topLevelWidgets()) {
                       if (window->objectName() == QLatin1String("aboutBox") && window->isVisible())
                           box = qobject_cast<QMessageBox *>(window);
                   }
                   return box != nullptr;
               }());
        look(box, QStringLiteral("about"));
        // Room for the text: wider than a narrow column of words, and the OK button in the
        // user's language.
        QVERIFY2(box->width() >= 360, qPrintable(QString::number(box->width())));
        if (m_language == QLatin1String("de"))
            QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        box->close();
    }

    // Qt's own texts follow the language: a standard button and a key name.
    void qtTexts()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
        QCOMPARE(cancel, m_language == QLatin1String("de") ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestWindowLooks)
#include "tst_windowlooks.moc"
