/*
 * Shows the properties of the selected hotspots and writes each edit into all of them.
 * updateSelection replaces the selection first and then fills the fields, so slots that run during
 * the fill act on the new hotspots. A hotspot's target is either a panorama or one text, which is
 * a URL, an HTML page or an object file: on_comboBoxPano_currentIndexChanged and writeLinkText
 * each empty the other's controls and switch the option groups that go with the target. Text
 * fields write when marked modified, number fields when DockPattern reports a change or dockRun
 * forces it, and check boxes on a real click.
 */
#include "docks/UISpotProperties.h"

#include "docks/DockPattern.h"
#include "model/ORTSpot.h"
#include "widgets/SpinBoxStyle.h"
#include "widgets/UIHelp.h"
#include "widgets/WColor.h"
#include "widgets/WColorButton.h"

#include <QAction>
#include <QApplication>
#include <QSignalBlocker>

namespace
{

// Collects one value per hotspot, in selection order, for DockPattern::fillField. T is named by
// the caller because it cannot be deduced from the getter.
template <typename T, typename Get>
QVector<T> valuesOf(const SpotVector& spots, Get get)
{
    QVector<T> values;
    values.reserve(spots.size());
    for (ORTSpot* spot : spots)
        values.append(get(spot));
    return values;
}

// True when every hotspot has the flag; false when none has it or they differ.
template <typename Get>
bool allOf(const SpotVector& spots, Get get)
{
    for (ORTSpot* spot : spots)
        if (!get(spot))
            return false;
    // An empty selection gives false, unlike std::all_of, so a check box is not ticked for
    // nothing.
    return !spots.isEmpty();
}

} // namespace

UISpotProperties::UISpotProperties(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);

    const DockPattern::FileActions object =
        DockPattern::addFileToolBar(ui.widgetObjectButton, tr("Select"), tr("Remove"));
    connect(object.select, &QAction::triggered, this, &UISpotProperties::onPushButtonSelectObject_clicked);
    connect(object.remove, &QAction::triggered, this, &UISpotProperties::onPushButtonRemoveObject_clicked);
    const DockPattern::FileActions embedded =
        DockPattern::addFileToolBar(ui.widgetEmbbededObjectButton, tr("Select"), tr("Remove"));
    connect(embedded.select, &QAction::triggered, this, &UISpotProperties::onPushButtonSelectEmbbededObject_clicked);
    connect(embedded.remove, &QAction::triggered, this, &UISpotProperties::onPushButtonRemoveEmbbededObject_clicked);

    connect(ui.colorButton, &WColorButton::ValueAccepted, this, &UISpotProperties::onColorChanged);

    QAction* helpAction = DockPattern::addHelpToolBar(ui.widgetHtmlHelpButton, tr("Help"));
    help = new UIHelp(this);
    help->setWindowTitle(tr("Displaying Html page into the tour"));
    help->m_lbTitle->setText(tr("Embedded Html page restrictions"));
    help->m_lbHelp->setText(
        QString("<ul>") + "<li>" +
        tr("Given Html path and included pictures paths must be relatives to final Flash directory") + "</li>" +
        "<li>" + tr("Accepted Html tags are limited: ") + "<a href=" +
        tr("http://help.adobe.com/en_US/FlashPlatform/reference/actionscript/3/flash/text/TextField.html#htmlText") +
        ">" + tr("Adobe Flash Html Text") + "</a>" + "<li>" + tr("All tags have to be closed") + " (" +
        tr("for example use") + " &lt;br/&gt; " + tr("instead of") + " &lt;br&gt;)" + "</li>" + "</ul>");
    connect(helpAction, &QAction::triggered, help, &QWidget::show);

    // Puts the fields into their empty state through the same path as a later deselection. The
    // position widget's signal is connected further down, so this call cannot reach its slot.
    updateSelection(SpotVector());
    connect(this, &QDockWidget::topLevelChanged, this, &UISpotProperties::setFloatingSize);

    ui.widgetEmbbededPosition->setPositions(
        {WPosition::Center, WPosition::LeftTop, WPosition::RightTop, WPosition::LeftBottom, WPosition::RightBottom});
    connect(ui.widgetEmbbededPosition, SIGNAL(positionChanged(WPosition::Position)), this,
            SLOT(onWidgetEmbbededPosition_currentPositionChanged(WPosition::Position)));

    styleSpinBoxes({ui.doubleSpinBoxStartFov, ui.doubleSpinBoxStartPitch, ui.doubleSpinBoxStartYaw,
                    ui.spinBoxEmbbededHeight, ui.spinBoxEmbbededWidth});
    DockPattern::scrollInside(this);
}

UISpotProperties::~UISpotProperties() = default;

void UISpotProperties::updateSelection(SpotVector spots)
{
    // Assigned before any control changes. Resetting the combo box below runs its slot, which sets
    // the linked panorama of everything in selection; with the old hotspots still there,
    // deselecting them would remove their links.
    selection = spots;
    if (selection.isEmpty())
    {
        ui.comboBoxPano->setCurrentIndex(0);
        for (QDoubleSpinBox* field : {ui.doubleSpinBoxStartYaw, ui.doubleSpinBoxStartPitch, ui.doubleSpinBoxStartFov})
            DockPattern::setFieldValue(field, 0.0);
        DockPattern::setFieldValue(ui.spinBoxEmbbededWidth, 0);
        DockPattern::setFieldValue(ui.spinBoxEmbbededHeight, 0);
        for (QLineEdit* field : {ui.lineEditUrl, ui.lineEditHtml, ui.lineEditEmbbededObject,
                                 ui.lineEditDisplayedObject, ui.lineEditTooltip})
            DockPattern::fillField(field, {});
        setEnabled(false);
        setLinkOptionsEnabled(false);
        setEmmbeddedOptionsEnabled(false, ORTSpot::ObjectFile);
        // The object row belongs to point hotspots and the colour row to the others, so with
        // nothing selected both are hidden. The casts give the brace list the single element type
        // it needs.
        for (QWidget* w : {static_cast<QWidget*>(ui.lineEditDisplayedObject), ui.widgetObjectButton,
                           static_cast<QWidget*>(ui.labelObject), static_cast<QWidget*>(ui.colorButton),
                           static_cast<QWidget*>(ui.checkBoxVisible), static_cast<QWidget*>(ui.labelColor)})
            w->hide();
        return;
    }

    setEnabled(true);
    // Both groups start switched off and are switched on again below if a hotspot needs them, so
    // nothing carries over from the previous selection. This also resets their fields, hence it
    // comes before the filling.
    setLinkOptionsEnabled(false);
    setEmmbeddedOptionsEnabled(false, ORTSpot::ObjectFile);

    using S = ORTSpot*;
    DockPattern::fillField(ui.doubleSpinBoxStartYaw, valuesOf<double>(selection, [](S s) { return s->destinationYaw(); }));
    DockPattern::fillField(ui.doubleSpinBoxStartPitch,
                           valuesOf<double>(selection, [](S s) { return s->destinationPitch(); }));
    DockPattern::fillField(ui.doubleSpinBoxStartFov, valuesOf<double>(selection, [](S s) { return s->destinationFov(); }));
    DockPattern::fillField(ui.spinBoxEmbbededWidth, valuesOf<int>(selection, [](S s) { return s->embeddedWidth; }));
    DockPattern::fillField(ui.spinBoxEmbbededHeight, valuesOf<int>(selection, [](S s) { return s->embeddedHeight; }));
    DockPattern::fillField(ui.lineEditDisplayedObject, valuesOf<QString>(selection, [](S s) { return s->Object; }));
    DockPattern::fillField(ui.lineEditTooltip, valuesOf<QString>(selection, [](S s) { return s->Tooltip; }));

    // setChecked emits no clicked signal, and the slot listens to clicked, so showing a mixed
    // selection as unchecked does not write false into the hotspots.
    ui.checkBoxZoomIn->setChecked(allOf(selection, [](S s) { return s->ZoomIn; }));

    // The combo's handler runs when the entry changes, as for a user's choice.
    int index = ui.comboBoxPano->findData(QVariant::fromValue(static_cast<void*>(selection.first()->linkPano)));
    for (ORTSpot* spot : selection)
        if (ui.comboBoxPano->findData(QVariant::fromValue(static_cast<void*>(spot->linkPano))) != index)
            index = -1;
    // If hotspots at entries 2, 2 and 0 are selected, index ends as -1, the box goes blank and the
    // slot returns without writing. With a common entry the slot sets the panorama the hotspots
    // already have. For a linked panorama it also empties the three text fields and turns the
    // embedded options off, so both are dealt with only after this line.
    ui.comboBoxPano->setCurrentIndex(index);

    for (QLineEdit* field : {ui.lineEditUrl, ui.lineEditHtml, ui.lineEditEmbbededObject})
        DockPattern::fillField(field, {});
    // One text is shown only if all hotspots agree on both url and urlType; the same string used
    // once as a URL and once as an HTML page leaves all three fields empty.
    QString text = selection.first()->url;
    const ORTSpot::UrlType kind = selection.first()->urlType;
    for (ORTSpot* spot : selection)
        if (spot->url != text || spot->urlType != kind)
        {
            text.clear();
            break;
        }
    if (!text.isEmpty())
    {
        // setText leaves the field unmodified, so merely leaving it later does not make
        // writeLinkText write.
        if (kind == ORTSpot::Html)
            ui.lineEditHtml->setText(text);
        else if (kind == ORTSpot::ObjectFile)
            ui.lineEditEmbbededObject->setText(text);
        else if (kind == ORTSpot::Url)
            ui.lineEditUrl->setText(text);
    }

    // One hotspot of a kind is enough to show the options for that kind. The embedded options have
    // a single place in the layout, so when HTML pages and object files are mixed, the object file
    // decides it.
    bool anyHtml = false;
    bool anyObject = false;
    for (ORTSpot* spot : selection)
    {
        if (spot->linkPano)
            setLinkOptionsEnabled(true);
        anyHtml |= spot->urlType == ORTSpot::Html;
        anyObject |= spot->urlType == ORTSpot::ObjectFile;
    }
    if (anyObject)
        setEmmbeddedOptionsEnabled(true, ORTSpot::ObjectFile);
    else if (anyHtml)
        setEmmbeddedOptionsEnabled(true, ORTSpot::Html);

    // After the first difference position is NoPosition, and each further hotspot either equals
    // that or sets it again, so the order of the hotspots does not matter.
    int position = selection.first()->embeddedPosition;
    for (ORTSpot* spot : selection)
        if (spot->embeddedPosition != position)
            position = WPosition::NoPosition;
    ui.widgetEmbbededPosition->setCurrentPosition(WPosition::Position(position));

    QColor colour = selection.first()->Color;
    for (ORTSpot* spot : selection)
        if (spot->Color != colour)
        {
            colour = palette().color(QPalette::Inactive, QPalette::Window);
            colour.setAlpha(0);
            break;
        }
    ui.colorButton->picker->SetValue(colour);
    ui.colorButton->picker->SetDefaultValue(colour);
    ui.colorButton->setIcon(WColorButton::colorIcon(colour, ui.colorButton->iconSize()));

    // The box shows the opposite of AlwaysVisible: it is ticked only if that flag is off in every
    // hotspot. With one flag on and one off it is unticked, and a click then turns the flag off in
    // both.
    ui.checkBoxVisible->setChecked(allOf(selection, [](S s) { return !s->AlwaysVisible; }));

    // Exactly one point makes a point hotspot; any other count goes to the polygon side. The
    // conditional picks which of the two flags is set, and a mixed selection sets both and shows
    // both rows.
    bool somePoint = false;
    bool somePolygon = false;
    for (ORTSpot* spot : selection)
        (spot->Point.size() == 1 ? somePoint : somePolygon) = true;
    for (QWidget* w : {static_cast<QWidget*>(ui.lineEditDisplayedObject), ui.widgetObjectButton})
        w->setEnabled(somePoint);
    for (QWidget* w : {static_cast<QWidget*>(ui.lineEditDisplayedObject), ui.widgetObjectButton,
                       static_cast<QWidget*>(ui.labelObject)})
        w->setVisible(somePoint);
    for (QWidget* w : {static_cast<QWidget*>(ui.colorButton), static_cast<QWidget*>(ui.checkBoxVisible)})
        w->setEnabled(somePolygon);
    for (QWidget* w : {static_cast<QWidget*>(ui.colorButton), static_cast<QWidget*>(ui.checkBoxVisible),
                       static_cast<QWidget*>(ui.labelColor)})
        w->setVisible(somePolygon);
}

// Switching off also resets the fields, but not the hotspots: setting a value in code emits
// neither editingFinished nor clicked, which are the signals the slots use. Switching on leaves
// the values alone, so the caller has to fill them.
void UISpotProperties::setLinkOptionsEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(ui.doubleSpinBoxStartYaw), static_cast<QWidget*>(ui.doubleSpinBoxStartPitch),
                       static_cast<QWidget*>(ui.doubleSpinBoxStartFov), static_cast<QWidget*>(ui.checkBoxZoomIn),
                       static_cast<QWidget*>(ui.labelPano1), static_cast<QWidget*>(ui.labelPano2),
                       static_cast<QWidget*>(ui.labelPano3), static_cast<QWidget*>(ui.labelPano4)})
    {
        w->setEnabled(on);
        w->setVisible(on);
    }
    if (!on)
    {
        for (QDoubleSpinBox* field : {ui.doubleSpinBoxStartYaw, ui.doubleSpinBoxStartPitch, ui.doubleSpinBoxStartFov})
            DockPattern::setFieldValue(field, 0.0);
        ui.checkBoxZoomIn->setChecked(false);
    }
}

// Shows the position and size options beside the field they belong to, or hides and resets them.
// kind matters only when on is true.
void UISpotProperties::setEmmbeddedOptionsEnabled(bool on, ORTSpot::UrlType kind)
{
    for (QWidget* w : {static_cast<QWidget*>(ui.widgetEmbbededPosition), static_cast<QWidget*>(ui.spinBoxEmbbededWidth),
                       static_cast<QWidget*>(ui.spinBoxEmbbededHeight), static_cast<QWidget*>(ui.labelObject1),
                       static_cast<QWidget*>(ui.labelObject2), static_cast<QWidget*>(ui.labelObject3)})
    {
        w->setEnabled(on);
        w->setVisible(on);
    }
    if (on)
    {
        // A layout can have only one parent, so it is taken out of the grid before being added
        // again: row 6 for an HTML page, row 9 for an object file.
        ui.gridLayoutLink->removeItem(ui.gridLayoutPosition);
        ui.gridLayoutLink->addLayout(ui.gridLayoutPosition, kind == ORTSpot::Html ? 6 : 9, 2);
    }
    else
    {
        ui.widgetEmbbededPosition->setCurrentPosition(WPosition::Center);
        DockPattern::setFieldValue(ui.spinBoxEmbbededWidth, 0);
        DockPattern::setFieldValue(ui.spinBoxEmbbededHeight, 0);
    }
}

// Writes the field into every selected hotspot and reports whether it did. Without dockRun an
// unchanged field is skipped, so tabbing through a mixed selection does not level its values. The
// number is read once, before the loop, so all hotspots get the same one.
template <typename Field>
bool UISpotProperties::writeDestination(Field* field, void (ORTSpot::*setter)(double))
{
    if (!dockRun && !DockPattern::isChanged(field))
        return false;
    DockPattern::markWritten(field);
    const double value = field->value();
    for (ORTSpot* spot : selection)
        (spot->*setter)(value);
    return true;
}

// The counterpart of writeDestination for setters that take whole numbers, with the same condition
// for writing.
template <typename Field>
bool UISpotProperties::writeEmbedded(Field* field, void (ORTSpot::*setter)(int))
{
    if (!dockRun && !DockPattern::isChanged(field))
        return false;
    DockPattern::markWritten(field);
    const int value = field->value();
    for (ORTSpot* spot : selection)
        (spot->*setter)(value);
    return true;
}

void UISpotProperties::on_spinBoxEmbbededHeight_editingFinished()
{
    writeEmbedded(ui.spinBoxEmbbededHeight, &ORTSpot::setEmbeddedHeight);
}

void UISpotProperties::on_spinBoxEmbbededWidth_editingFinished()
{
    writeEmbedded(ui.spinBoxEmbbededWidth, &ORTSpot::setEmbeddedWidth);
}

void UISpotProperties::on_doubleSpinBoxStartFov_editingFinished()
{
    writeDestination(ui.doubleSpinBoxStartFov, &ORTSpot::setDestinationFov);
}

void UISpotProperties::on_doubleSpinBoxStartPitch_editingFinished()
{
    writeDestination(ui.doubleSpinBoxStartPitch, &ORTSpot::setDestinationPitch);
}

void UISpotProperties::on_doubleSpinBoxStartYaw_editingFinished()
{
    writeDestination(ui.doubleSpinBoxStartYaw, &ORTSpot::setDestinationYaw);
}

void UISpotProperties::on_checkBoxVisible_clicked()
{
    // Inverted to match how updateSelection fills the box.
    for (ORTSpot* spot : selection)
        spot->setAlwaysVisible(!ui.checkBoxVisible->isChecked());
}

void UISpotProperties::on_checkBoxZoomIn_clicked()
{
    for (ORTSpot* spot : selection)
        spot->setZoomIn(ui.checkBoxZoomIn->isChecked());
}

void UISpotProperties::onWidgetEmbbededPosition_currentPositionChanged(WPosition::Position position)
{
    for (ORTSpot* spot : selection)
        spot->setEmbeddedPosition(position);
}

void UISpotProperties::on_lineEditTooltip_editingFinished()
{
    // Leaving the field without typing must not replace differing tooltips with whatever the field
    // shows for a mixed selection.
    if (!ui.lineEditTooltip->isModified())
        return;
    ui.lineEditTooltip->setModified(false);
    for (ORTSpot* spot : selection)
        spot->setTooltip(ui.lineEditTooltip->text());
}

void UISpotProperties::writeObject(const QString& file)
{
    for (ORTSpot* spot : selection)
        spot->setObject(file);
}

void UISpotProperties::on_lineEditDisplayedObject_editingFinished()
{
    // Read-only: only Select and Remove write.
    if (!dockRun)
        return;
    writeObject(ui.lineEditDisplayedObject->text());
}

void UISpotProperties::onColorChanged(QColor color, bool rgbChanged, bool alphaChanged)
{
    // Accepted without a change of RGB or alpha: nothing to write, so hotspots
    // of different colours are not marked modified.
    if (!rgbChanged && !alphaChanged)
        return;
    // Single-point hotspots are passed over, in line with updateSelection, which offers the colour
    // button only for the others. The two flags go along so that setColor knows which part of the
    // colour was changed.
    for (ORTSpot* spot : selection)
        if (spot->Point.size() != 1)
            spot->setColor(color, rgbChanged, alphaChanged);
}

QString UISpotProperties::objectFilter() const
{
    return tr("Picture, Flash") + " (*.png *.jpg *.jpeg *.gif *.swf)";
}

void UISpotProperties::onPushButtonSelectObject_clicked()
{
    const QString file =
        DockPattern::getOpenFileName(this, tr("displayed object"), currentDirectory.path(), objectFilter());
    // An empty name means the dialog was cancelled, and the hotspots keep their object.
    if (file.isEmpty())
        return;
    ui.lineEditDisplayedObject->setText(file);
    writeObject(file);
}

void UISpotProperties::onPushButtonRemoveObject_clicked()
{
    ui.lineEditDisplayedObject->setText(QString());
    writeObject(QString());
}

void UISpotProperties::onPushButtonSelectEmbbededObject_clicked()
{
    const QString file =
        DockPattern::getOpenFileName(this, tr("displayed object"), currentDirectory.path(), objectFilter());
    // Choosing the file already shown counts as no change, just like cancelling.
    if (file.isEmpty() || file == ui.lineEditEmbbededObject->text())
        return;
    ui.lineEditEmbbededObject->setText(file);
    // setText clears the modified flag, and writeLinkText returns at once without it, so it is
    // raised by hand before the slot is called.
    ui.lineEditEmbbededObject->setModified(true);
    on_lineEditEmbbededObject_editingFinished();
}

void UISpotProperties::onPushButtonRemoveEmbbededObject_clicked()
{
    // An empty field is left as it is, so differing hotspots, for which the field is also empty,
    // keep their objects.
    if (ui.lineEditEmbbededObject->text().isEmpty())
        return;
    ui.lineEditEmbbededObject->setText(QString());
    ui.lineEditEmbbededObject->setModified(true);
    on_lineEditEmbbededObject_editingFinished();
}

// Stores the text as the target of every selected hotspot and then brings the other target
// controls into line. An emptied field takes a shorter path: it stores the empty text, hides the
// embedded options if they belonged to this kind, and leaves the panorama choice alone.
void UISpotProperties::writeLinkText(QLineEdit* field, ORTSpot::UrlType kind)
{
    if (!field->isModified())
        return;
    const QString text = field->text();
    for (ORTSpot* spot : selection)
        spot->setUrl(text, kind);
    if (text.isEmpty())
    {
        if (kind != ORTSpot::Url)
            setEmmbeddedOptionsEnabled(false, ORTSpot::ObjectFile);
        return;
    }
    // Moving to "none" runs the combo box slot, which unlinks the hotspots and hides the
    // destination options. If "none" is already current, no signal comes and nothing more happens.
    ui.comboBoxPano->setCurrentIndex(0);
    for (QLineEdit* other : {ui.lineEditUrl, ui.lineEditHtml, ui.lineEditEmbbededObject})
        if (other != field)
            other->setText(QString());
    if (kind == ORTSpot::Url)
        setEmmbeddedOptionsEnabled(false, ORTSpot::ObjectFile);
    else
        setEmmbeddedOptionsEnabled(true, kind);
    // Null is the counterpart of the combo box slot, which sends the hotspot itself when a single
    // one gets a panorama.
    emit spotEditionNeeded(nullptr);
}

void UISpotProperties::on_lineEditUrl_editingFinished()
{
    writeLinkText(ui.lineEditUrl, ORTSpot::Url);
}

void UISpotProperties::on_lineEditHtml_editingFinished()
{
    writeLinkText(ui.lineEditHtml, ORTSpot::Html);
}

void UISpotProperties::on_lineEditEmbbededObject_editingFinished()
{
    writeLinkText(ui.lineEditEmbbededObject, ORTSpot::ObjectFile);
}

void UISpotProperties::on_comboBoxPano_currentIndexChanged(int index)
{
    // No entry is current when the selected hotspots have different targets; writing here would
    // give them all the same one.
    if (index < 0)
        return;
    ORTPano* pano = static_cast<ORTPano*>(ui.comboBoxPano->itemData(index).value<void*>());
    for (ORTSpot* spot : selection)
        spot->setLinkPano(pano, true);
    // Returns before the text fields are emptied. writeLinkText selects "none" right after storing
    // a text, and going on would wipe the text the user has just entered.
    if (index == 0)
    {
        setLinkOptionsEnabled(false);
        return;
    }
    for (QLineEdit* field : {ui.lineEditHtml, ui.lineEditUrl, ui.lineEditEmbbededObject})
        field->setText(QString());
    setLinkOptionsEnabled(true);
    setEmmbeddedOptionsEnabled(false, ORTSpot::ObjectFile);
    if (selection.size() == 1)
        emit spotEditionNeeded(selection.first());
    // Switching the link options off had unticked this box without writing to the hotspots, so the
    // real state is read back from them.
    ui.checkBoxZoomIn->setChecked(allOf(selection, [](ORTSpot* s) { return s->ZoomIn; }));
}

void UISpotProperties::updatePanoList(PanoVector panos)
{
    QComboBox* box = ui.comboBoxPano;
    // Entries hold plain pointers, compared only: the panorama may be gone.
    const bool hadCurrent = box->currentIndex() >= 0;
    void* remembered = hadCurrent ? box->currentData().value<void*>() : nullptr;
    // Clearing and refilling changes the current entry several times. Unblocked, the slot would
    // write each of these steps into the selected hotspots, the first added entry being "none",
    // and their links would be lost.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(tr("none"), QVariant::fromValue(static_cast<void*>(nullptr)));
    for (ORTPano* pano : panos)
        box->addItem(pano->name(), QVariant::fromValue(static_cast<void*>(pano)));
    const int index = hadCurrent ? box->findData(QVariant::fromValue(remembered)) : -1;
    // With A, B and C listed after "none", B is entry 2; once A is gone, B is found at 1 and stays
    // current. A panorama that is no longer listed, or a box that had no current entry, ends at 0.
    box->setCurrentIndex(index < 0 ? 0 : index);
}

void UISpotProperties::setFloatingSize(bool floating)
{
    DockPattern::setFloatingSize(this, floating);
}

void UISpotProperties::setDestinationPosition(double yaw, double pitch, double fov)
{
    // The fields are filled first and the slots then read them back, so the hotspots receive the
    // values as the spin boxes limit and round them. A box with two decimals, for instance, turns
    // 12.3456 into 12.35.
    ui.doubleSpinBoxStartYaw->setValue(yaw);
    ui.doubleSpinBoxStartPitch->setValue(pitch);
    ui.doubleSpinBoxStartFov->setValue(fov);
    const bool old = dockRun;
    // setValue emits no editingFinished, so the slots are called directly, and the flag makes them
    // write even if a field does not count as changed. The old value is put back afterwards, so a
    // call made while the flag is already set does not clear it early.
    dockRun = true;
    on_doubleSpinBoxStartYaw_editingFinished();
    on_doubleSpinBoxStartPitch_editingFinished();
    on_doubleSpinBoxStartFov_editingFinished();
    dockRun = old;
}
