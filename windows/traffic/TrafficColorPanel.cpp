/*
 * Shows one checkable button per colour key beside an embedded colour picker, and writes each
 * picked colour straight into the user defaults. Choosing a button loads that key's stored colour
 * into the picker. A change in the picker is stored for the chosen key and repaints that button's
 * swatch. The buttons carry their key in a "seriesKey" property, which is how reload, selectKey
 * and colorPicked find them. Closing, by the button or by the dialog's own close path, only emits
 * closeRequested.
 */
#include "TrafficColorPanel.h"

#include "LocalizedStrings.h"
#include "TrafficColors.h"
#include "UserDefaults.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

TrafficColorPanel::TrafficColorPanel(QWidget *parent)
    : QDialog(parent), m_picker(new QColorDialog(this)), m_close(new QPushButton(this)),
      m_wells(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("trafficColorPanel"));
    setWindowTitle(tr_(QStringLiteral("trafficColorsTitle")));
    m_picker->setObjectName(QStringLiteral("trafficColorPicker"));
    // Embedded: the picker edits the chosen well as the user picks; the panel has its own button.
    m_picker->setOptions(
        QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // Without this flag the picker would be its own top-level window; as a plain widget it sits
    // inside the panel's layout.
    m_picker->setWindowFlags(Qt::Widget);
    connect(m_picker, &QColorDialog::currentColorChanged, this, &TrafficColorPanel::colorPicked);

    auto *wells = new QVBoxLayout;
    // Exclusive, so checking one well in selectKey unchecks the one checked before.
    m_wells->setExclusive(true);
    const QStringList keys = TrafficColors::keys();
    for (const QString &key : keys) {
        auto *well = new QPushButton(tr_(QStringLiteral("trafficColor_") + key), this);
        well->setObjectName(QStringLiteral("well_") + key);
        well->setCheckable(true);
        // reload, selectKey and colorPicked match buttons by this key rather than by their text,
        // which is localized.
        well->setProperty("seriesKey", key);
        m_wells->addButton(well);
        wells->addWidget(well);
        connect(well, &QPushButton::clicked, this, [this, key] { selectKey(key); });
    }
    wells->addStretch();

    m_close->setObjectName(QStringLiteral("trafficColorsClose"));
    m_close->setText(tr_(QStringLiteral("trafficColorsClose")));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &TrafficColorPanel::closeRequested);

    auto *top = new QHBoxLayout;
    top->addLayout(wells);
    top->addWidget(m_picker, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // Paints every well from the stored colours; m_currentKey is still empty here, so reload
    // selects nothing and the next line picks the first key, "ds_internet".
    reload();
    selectKey(keys.first());
}

TrafficColorPanel::~TrafficColorPanel() = default;

void TrafficColorPanel::reload()
{
    UserDefaults &defaults = UserDefaults::standard();
    for (QAbstractButton *button : m_wells->buttons()) {
        auto *well = static_cast<QPushButton *>(button);
        paintWell(well, TrafficColors::colorForKey(defaults, well->property("seriesKey").toString()));
    }
    // Puts the picker back on the current key's stored colour, which may have changed under it.
    if (!m_currentKey.isEmpty())
        selectKey(m_currentKey);
}

void TrafficColorPanel::selectKey(const QString &key)
{
    m_currentKey = key;
    for (QAbstractButton *button : m_wells->buttons()) {
        if (button->property("seriesKey").toString() == key)
            button->setChecked(true);
    }
    // setCurrentColor emits currentColorChanged; the flag makes colorPicked ignore it, so loading
    // a colour never writes it back to the defaults.
    m_loading = true;
    m_picker->setCurrentColor(TrafficColors::colorForKey(UserDefaults::standard(), key));
    m_loading = false;
}

void TrafficColorPanel::colorPicked(const QColor &color)
{
    // Ignores changes made by selectKey, any change before a key is chosen, and invalid colours.
    if (m_loading || m_currentKey.isEmpty() || !color.isValid())
        return;
    TrafficColors::setColorForKey(UserDefaults::standard(), m_currentKey, color);
    for (QAbstractButton *button : m_wells->buttons()) {
        if (button->property("seriesKey").toString() == m_currentKey)
            paintWell(static_cast<QPushButton *>(button), color);
    }
}

void TrafficColorPanel::paintWell(QPushButton *well, const QColor &color)
{
    QPixmap swatch(24, 14);
    swatch.fill(Qt::white);
    QPainter painter(&swatch);
    // A checkered ground shows the colour's opacity.
    painter.fillRect(0, 0, 12, 7, Qt::lightGray);
    painter.fillRect(12, 7, 12, 7, Qt::lightGray);
    painter.fillRect(swatch.rect(), color);
    painter.setPen(Qt::darkGray);
    // Shrunk by one so that the one-pixel border's right and bottom edges fall inside the 24 by 14
    // pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    well->setIcon(QIcon(swatch));
    well->setIconSize(swatch.size());
}

void TrafficColorPanel::reject()
{
    // Escape and the window's close button end here; the base class's hiding is not called, so the
    // owner decides when the panel goes.
    emit closeRequested();
}

} // namespace quorvel
