/*
 * Builds the general preferences page from three groups: start-up behaviour, the two hot keys, and
 * the caller list with its drag-ordered name parts. Controls send their changes straight to
 * GlobalSettings. refresh runs at construction and on controlsChanged, and rebuilds the controls
 * from the settings under signal blockers so that showing a value is not taken for an edit.
 * Hot-key availability and problems come from GlobalSettings' static functions through
 * showHotKeyState, which also runs when hotKeysRegistered fires.
 */
#include "GeneralPane.h"

#include "GlobalSettings.h"
#include "LocalizedStrings.h"
#include "NameTokenDelegate.h"
#include "QVKeyCodeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Makes a plain-text, wrapping label at nine tenths of the inherited font size, used for notes
// under controls; for example, 13 pt becomes 11.7 pt.
QLabel *noteLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

// A note under a control, shown only while it has something to say.
void showProblem(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Makes a check box captioned with the localised text for key; name is used only as its object
// name.
QCheckBox *checkBox(QWidget *parent, const char *key, const QString &name)
{
    auto *box = new QCheckBox(tr_(QString::fromLatin1(key)), parent);
    box->setObjectName(name);
    return box;
}

} // namespace

GeneralPane::GeneralPane(QWidget *page, GlobalSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    auto *layout = new QVBoxLayout(page);

    auto *start = new QGroupBox(tr_(QStringLiteral("pref_generalStartGroup")), page);
    auto *startLayout = new QFormLayout(start);
    m_startupItem = checkBox(start, "pref_startAtLogin", QStringLiteral("startupItem"));
    m_showOnStart = checkBox(start, "pref_showOnStart", QStringLiteral("settingsShowOnStart"));
    m_menuDockState = new QComboBox(start);
    m_menuDockState->setObjectName(QStringLiteral("menuDockState"));
    // The items' order is the stored mode: 0 tray only, 1 taskbar only, 2 both.
    for (const char *key : { "pref_menuDockStatusItem", "pref_menuDockDockIcon", "pref_menuDockBoth" })
        m_menuDockState->addItem(tr_(QString::fromLatin1(key)));
    auto *dockNote = noteLabel(start, QStringLiteral("menuDockNote"));
    dockNote->setText(tr_(QStringLiteral("pref_menuDockNextStart")));
    m_defaultPhoneApp = new QComboBox(start);
    m_defaultPhoneApp->setObjectName(QStringLiteral("defaultPhoneApp"));
    m_errorText = noteLabel(start, QStringLiteral("generalError"));
    startLayout->addRow(m_startupItem);
    startLayout->addRow(m_showOnStart);
    startLayout->addRow(tr_(QStringLiteral("pref_menuDockState")), m_menuDockState);
    // Rows with an empty label put each note in the field column, under the control above it.
    startLayout->addRow(QString(), dockNote);
    startLayout->addRow(tr_(QStringLiteral("pref_phoneApp")), m_defaultPhoneApp);
    startLayout->addRow(QString(), m_errorText);
    layout->addWidget(start);

    auto *keys = new QGroupBox(tr_(QStringLiteral("pref_hotKeysGroup")), page);
    auto *keysLayout = new QFormLayout(keys);
    m_keyCodeView = new QVKeyCodeView(keys);
    m_keyCodeView->setObjectName(QStringLiteral("keyCodeView"));
    m_keyCodeListView = new QVKeyCodeView(keys);
    m_keyCodeListView->setObjectName(QStringLiteral("keyCodeListView"));
    for (QVKeyCodeView *view : { m_keyCodeView, m_keyCodeListView })
        view->setMaximumWidth(260);
    m_newCallKeyProblem = noteLabel(keys, QStringLiteral("keyCodeViewProblem"));
    m_listKeyProblem = noteLabel(keys, QStringLiteral("keyCodeListViewProblem"));
    m_hotKeysUnavailable = noteLabel(keys, QStringLiteral("hotKeysUnavailable"));
    keysLayout->addRow(tr_(QStringLiteral("pref_hotKeyNewCall")), m_keyCodeView);
    keysLayout->addRow(QString(), m_newCallKeyProblem);
    keysLayout->addRow(tr_(QStringLiteral("pref_hotKeyList")), m_keyCodeListView);
    keysLayout->addRow(QString(), m_listKeyProblem);
    keysLayout->addRow(m_hotKeysUnavailable);
    layout->addWidget(keys);

    auto *list = new QGroupBox(tr_(QStringLiteral("pref_callerListGroup")), page);
    auto *listLayout = new QVBoxLayout(list);
    m_loadOnStart = checkBox(list, "pref_loadOnStart", QStringLiteral("settingsLoadOnStart"));
    m_loadAfterCall = checkBox(list, "pref_loadAfterCall", QStringLiteral("settingsLoadAfterCall"));
    m_deleteList = checkBox(list, "pref_deleteList", QStringLiteral("settingsDeleteList"));
    m_deleteListDays = new QLineEdit(list);
    m_deleteListDays->setObjectName(QStringLiteral("settingsDeleteListDays"));
    // Only whole numbers from 0 to 99999 can be typed, and each edit sends the text to
    // setDeleteListDays.
    m_deleteListDays->setValidator(new QIntValidator(0, 99999, m_deleteListDays));
    m_deleteListDays->setMaximumWidth(70);
    // The accessible name joins the check box text and the label after the field, so a screen
    // reader reads the whole phrase for this field.
    m_deleteListDays->setAccessibleName(tr_(QStringLiteral("pref_deleteList")) + QLatin1Char(' ') + tr_(QStringLiteral("pref_deleteListDays")));
    auto *deleteRow = new QHBoxLayout;
    deleteRow->addWidget(m_deleteList);
    deleteRow->addWidget(m_deleteListDays);
    deleteRow->addWidget(new QLabel(tr_(QStringLiteral("pref_deleteListDays")), list));
    deleteRow->addStretch(1);
    m_showNewCalls = checkBox(list, "pref_badgeNewCalls", QStringLiteral("showNewCalls"));
    m_showAbsentiaCalls = checkBox(list, "pref_badgeAbsentiaCalls", QStringLiteral("showAbsentiaCalls"));
    m_contactTokensOrder = new QListWidget(list);
    m_contactTokensOrder->setObjectName(QStringLiteral("contactTokensOrder"));
    // The list is a single horizontal row without scroll bars. fitTokenList fixes its height to
    // one token, and InternalMove lets the parts be reordered only within this list.
    m_contactTokensOrder->setFlow(QListView::LeftToRight);
    m_contactTokensOrder->setDragDropMode(QAbstractItemView::InternalMove);
    m_contactTokensOrder->setDefaultDropAction(Qt::MoveAction);
    m_contactTokensOrder->setSpacing(3);
    m_contactTokensOrder->setWrapping(false);
    m_contactTokensOrder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contactTokensOrder->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The parts look like tokens to drag, not like rows of a list, in the palette's tones.
    m_contactTokensOrder->setItemDelegate(new NameTokenDelegate(m_contactTokensOrder));
    fitTokenList();
    // A new desktop font: the tokens and their row take its size.
    m_contactTokensOrder->installEventFilter(this);
    listLayout->addWidget(m_loadOnStart);
    listLayout->addWidget(m_loadAfterCall);
    listLayout->addLayout(deleteRow);
    listLayout->addWidget(m_showNewCalls);
    listLayout->addWidget(m_showAbsentiaCalls);
    auto *orderRow = new QFormLayout;
    orderRow->addRow(tr_(QStringLiteral("pref_contactOrder")), m_contactTokensOrder);
    listLayout->addLayout(orderRow);
    layout->addWidget(list);
    layout->addStretch(1);

    connect(m_startupItem, &QCheckBox::clicked, &settings, &GlobalSettings::toggleStartupItem);
    connect(m_showOnStart, &QCheckBox::toggled, &settings, &GlobalSettings::setShowOnStart);
    connect(m_menuDockState, &QComboBox::activated, &settings, &GlobalSettings::changeMenuDockState);
    connect(m_defaultPhoneApp, &QComboBox::activated, &settings, &GlobalSettings::toogleDefaultPhoneApp);
    connect(m_loadOnStart, &QCheckBox::toggled, &settings, &GlobalSettings::setLoadOnStart);
    connect(m_loadAfterCall, &QCheckBox::toggled, &settings, &GlobalSettings::setLoadAfterCall);
    connect(m_deleteList, &QCheckBox::clicked, &settings, &GlobalSettings::toogleDeleteDays);
    connect(m_deleteListDays, &QLineEdit::textEdited, &settings, &GlobalSettings::setDeleteListDays);
    connect(m_showNewCalls, &QCheckBox::clicked, &settings, &GlobalSettings::toogelShowNewCalls);
    connect(m_showAbsentiaCalls, &QCheckBox::clicked, &settings, &GlobalSettings::toogelShowAbsentiaCalls);
    // A drag within the list is what moves rows; takeTokenOrder then reads back the whole new
    // order.
    connect(m_contactTokensOrder->model(), &QAbstractItemModel::rowsMoved, this, &GeneralPane::takeTokenOrder);
    for (QVKeyCodeView *view : { m_keyCodeView, m_keyCodeListView }) {
        // Each view has its own note label. A recorded key is stored in that view's setting and
        // clears the note; a refused key shows the reason in it.
        QLabel *problem = view == m_keyCodeView ? m_newCallKeyProblem : m_listKeyProblem;
        connect(view, &QVKeyCodeView::keyRecorded, this, [this, view, problem] {
            const GlobalSettings::HotKey key { view->keyText() };
            if (view == m_keyCodeView)
                m_settings.setNewCallKey(key);
            else
                m_settings.setListKey(key);
            showProblem(problem, QString());
        });
        connect(view, &QVKeyCodeView::keyRefused, problem, [problem](const QString &reason) { showProblem(problem, reason); });
    }
    connect(&settings, &GlobalSettings::controlsChanged, this, &GeneralPane::refresh);
    connect(&settings, &GlobalSettings::hotKeysRegistered, this, &GeneralPane::showHotKeyState);
    refresh();
}

void GeneralPane::refresh()
{
    // Some boxes are wired on toggled, which setChecked also emits. The blocker, which lasts for
    // that one call, stops refresh from writing the shown value back to the settings.
    const auto set = [](QCheckBox *box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    set(m_startupItem, m_settings.startupItem());
    set(m_showOnStart, m_settings.showOnStart());
    set(m_loadOnStart, m_settings.loadOnStart());
    set(m_loadAfterCall, m_settings.loadAfterCall());
    set(m_deleteList, m_settings.deleteList());
    set(m_showNewCalls, m_settings.showNewCalls());
    set(m_showAbsentiaCalls, m_settings.showAbsentiaCalls());
    m_deleteListDays->setText(m_settings.deleteListDays());
    // The days field can be edited only while deleting old entries is switched on.
    m_deleteListDays->setEnabled(m_settings.deleteList());
    {
        const QSignalBlocker block(m_menuDockState);
        // A stored mode beyond the three items shows no selection rather than a wrong one; for
        // example, 3 gives index -1.
        m_menuDockState->setCurrentIndex(m_settings.menuDockState() < m_menuDockState->count() ? m_settings.menuDockState() : -1);
    }
    {
        const QSignalBlocker block(m_defaultPhoneApp);
        // The combo box is rebuilt from calltoItems() on every refresh, and each item keeps its
        // identifier as data. The blocker stops the refill and reselection from emitting
        // currentIndexChanged.
        m_defaultPhoneApp->clear();
        // An application without a name of its own (none installed under the id) shows its id.
        for (const GlobalSettings::CalltoItem &item : m_settings.calltoItems())
            m_defaultPhoneApp->addItem(item.title.isEmpty() ? item.identifier : item.title, item.identifier);
        m_defaultPhoneApp->setCurrentIndex(m_settings.selectedCalltoItem());
    }
    m_errorText->setText(m_settings.errorText());
    m_errorText->setVisible(!m_settings.errorText().isEmpty());
    const auto showKey = [](QVKeyCodeView *view, const GlobalSettings::HotKey &key) {
        // Stored text that does not parse as a combination shows an empty key instead.
        view->setNewKey(HotKeyCodes::combinationForText(key.text).value_or(HotKeyCodes::KeyCombination()));
    };
    showKey(m_keyCodeView, m_settings.newCallKey());
    showKey(m_keyCodeListView, m_settings.listKey());
    {
        // Refilling inserts rows; only a move is an edit of the order.
        m_contactTokensOrder->clear();
        for (const QString &token : m_settings.contactTokens()) {
            auto *item = new QListWidgetItem(token, m_contactTokensOrder);
            item->setTextAlignment(Qt::AlignCenter);
            // Without ItemIsEditable a part cannot be renamed in place; it can only be selected
            // and dragged.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    // The availability and problem notes are recomputed last, from the settings' current state.
    showHotKeyState();
}

void GeneralPane::fitTokenList()
{
    // One row of tokens (their height and the list's spacing around them).
    m_contactTokensOrder->setFixedHeight(m_contactTokensOrder->fontMetrics().height() + 6
        + 2 * m_contactTokensOrder->spacing() + 2 * m_contactTokensOrder->frameWidth() + 8);
    // Places the tokens again at once for the new height and font.
    m_contactTokensOrder->doItemsLayout();
}

bool GeneralPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contactTokensOrder && event->type() == QEvent::FontChange)
        fitTokenList();
    // The event is passed on unchanged, so the list still handles its own font change.
    return QObject::eventFilter(watched, event);
}

void GeneralPane::showHotKeyState()
{
    // Both the note and the availability come from static GlobalSettings functions, so this can
    // run on hotKeysRegistered without a full refresh.
    const QString note = GlobalSettings::hotKeysNote();
    m_hotKeysUnavailable->setText(note);
    m_hotKeysUnavailable->setVisible(!note.isEmpty());
    // Where nothing can take the keys, the fields do not pretend that a key could be set.
    const bool available = GlobalSettings::hotKeysAvailable();
    for (QVKeyCodeView *view : { m_keyCodeView, m_keyCodeListView })
        view->setEnabled(available);
    // These replace any reason keyRefused showed last with the settings' current problem for each
    // key; an empty problem hides the note.
    showProblem(m_newCallKeyProblem, GlobalSettings::hotKeyProblem(GlobalSettings::NewCallHotKey));
    showProblem(m_listKeyProblem, GlobalSettings::hotKeyProblem(GlobalSettings::ListHotKey));
}

void GeneralPane::takeTokenOrder()
{
    QStringList tokens;
    // The order is read from every row, left to right, so a single move stores each part's
    // position.
    for (int row = 0; row < m_contactTokensOrder->count(); ++row)
        tokens << m_contactTokensOrder->item(row)->text();
    m_settings.setContactTokens(tokens);
}

} // namespace quorvel
