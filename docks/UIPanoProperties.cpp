/*
 * Shows the properties of the selected panoramas in one form and writes each edit back to all of
 * them. updateSelection stores the selection and fills the fields; a field's editingFinished slot
 * then asks acts whether to write. Methods that set a field from code put the value in first, then
 * call the same slot under a DockRun, which forces the write. Changing a field of view also
 * refreshes the face width, the size label and the nadir fields. The selection's pointers are used
 * by later edits, so it must be updated before a selected panorama is destroyed.
 */
#include "docks/UIPanoProperties.h"

#include "core/ZException.h"
#include "docks/DockPattern.h"
#include "model/ORTPano.h"
#include "widgets/SpinBoxStyle.h"

#include <QAction>

#include <algorithm>

namespace
{

// Runs an editing slot as the dock's own run: it writes whatever the field holds.
class DockRun
{
public:
    // The old value is saved before the flag is raised. Runs can therefore nest: the inner one
    // restores true, the outer one false, also when an exception leaves the scope.
    explicit DockRun(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~DockRun() { m_flag = m_old; }
    DockRun(const DockRun&) = delete;
    DockRun& operator=(const DockRun&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Keeps the order of the selection, which matters because fillField shows the first value. T has
// to be named by the caller, as it cannot be deduced.
template <typename T, typename Get>
QVector<T> valuesOf(const PanoVector& panos, Get get)
{
    QVector<T> values;
    values.reserve(panos.size());
    for (ORTPano* pano : panos)
        values.append(get(pano));
    return values;
}

} // namespace

UIPanoProperties::UIPanoProperties(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);
    // Starts the dock disabled, with each spin box holding a baseline for isChanged.
    updateSelection(PanoVector());

    const DockPattern::FileActions nadir =
        DockPattern::addFileToolBar(ui.widgetNadirButton, tr("Select"), tr("Remove"));
    // Connected by hand, since these actions are created here and not by the form.
    connect(nadir.select, &QAction::triggered, this, &UIPanoProperties::onPushButtonSelectNadir_clicked);
    connect(nadir.remove, &QAction::triggered, this, &UIPanoProperties::onPushButtonRemoveNadir_clicked);
    connect(this, &QDockWidget::topLevelChanged, this, &UIPanoProperties::setFloatingSize);

    styleSpinBoxes({ui.doubleSpinBoxHFov, ui.doubleSpinBoxMaxFov, ui.doubleSpinBoxMinFov, ui.doubleSpinBoxNadirScale,
                    ui.doubleSpinBoxPhi, ui.doubleSpinBoxStartFov, ui.doubleSpinBoxStartPitch, ui.doubleSpinBoxStartYaw,
                    ui.doubleSpinBoxVFov, ui.spinBoxFaceWidth, ui.spinBoxJpegQuality, ui.spinBoxMaxPreviewSize});
    DockPattern::scrollInside(this);
    updateSizeLabel();
}

UIPanoProperties::~UIPanoProperties() = default;

// The flag is needed for values that match the baseline. With start yaws 90 and 75 selected the
// field holds a filled 0; setStartPosition with yaw 0 must still write 0 to both, though isChanged
// says no.
bool UIPanoProperties::acts(const QAbstractSpinBox* field) const
{
    return dockRun || DockPattern::isChanged(field);
}

bool UIPanoProperties::acts(const QLineEdit* field) const
{
    return dockRun || DockPattern::isChanged(field);
}

// Needs a non-empty selection, which both callers check first. Maxima of 8000 and 6000 give 6000,
// so a width the field accepts is within the limit of every selected panorama.
int UIPanoProperties::smallestMaximumFaceSize() const
{
    int smallest = selection.first()->maximumFaceSize();
    for (ORTPano* pano : selection)
        smallest = std::min(smallest, pano->maximumFaceSize());
    return smallest;
}

void UIPanoProperties::updateSelection(PanoVector panos)
{
    selection = panos;
    if (selection.isEmpty())
    {
        // setFieldValue moves the baseline along with the value, so clearing the form does not
        // look like an edit.
        for (QDoubleSpinBox* field : {ui.doubleSpinBoxHFov, ui.doubleSpinBoxVFov, ui.doubleSpinBoxPhi})
            DockPattern::setFieldValue(field, 0.0);
        for (QSpinBox* field : {ui.spinBoxFaceWidth, ui.spinBoxMaxPreviewSize, ui.spinBoxJpegQuality})
            DockPattern::setFieldValue(field, 0);
        for (QDoubleSpinBox* field : {ui.doubleSpinBoxStartYaw, ui.doubleSpinBoxStartPitch, ui.doubleSpinBoxStartFov,
                                      ui.doubleSpinBoxMinFov, ui.doubleSpinBoxMaxFov, ui.doubleSpinBoxNadirScale})
            DockPattern::setFieldValue(field, 0.0);
        DockPattern::fillField(ui.lineEditNadirFile, {});
        DockPattern::fillField(ui.lineEditName, {});
        setEnabled(false);
        updateSizeLabel();
        return;
    }
    setEnabled(true);
    // Must come before the width is filled, because the spin box clamps: under an old maximum of
    // 4000 a width of 5000 would be shown, and remembered as filled, as 4000.
    ui.spinBoxFaceWidth->setMaximum(smallestMaximumFaceSize());

    using P = ORTPano*;
    DockPattern::fillField(ui.doubleSpinBoxHFov, valuesOf<double>(selection, [](P p) { return p->HFov; }));
    DockPattern::fillField(ui.doubleSpinBoxVFov, valuesOf<double>(selection, [](P p) { return p->VFov; }));
    DockPattern::fillField(ui.doubleSpinBoxPhi, valuesOf<double>(selection, [](P p) { return p->Phi; }));
    DockPattern::fillField(ui.spinBoxFaceWidth, valuesOf<int>(selection, [](P p) { return p->FaceWidth; }));
    DockPattern::fillField(ui.spinBoxMaxPreviewSize,
                           valuesOf<int>(selection, [](P p) { return p->MaxPreviewSize; }));
    DockPattern::fillField(ui.spinBoxJpegQuality, valuesOf<int>(selection, [](P p) { return p->JpegQuality; }));
    DockPattern::fillField(ui.doubleSpinBoxStartYaw, valuesOf<double>(selection, [](P p) { return p->StartYaw; }));
    DockPattern::fillField(ui.doubleSpinBoxStartPitch,
                           valuesOf<double>(selection, [](P p) { return p->StartPitch; }));
    DockPattern::fillField(ui.doubleSpinBoxStartFov, valuesOf<double>(selection, [](P p) { return p->StartFov; }));
    DockPattern::fillField(ui.doubleSpinBoxMinFov, valuesOf<double>(selection, [](P p) { return p->MinFov; }));
    DockPattern::fillField(ui.doubleSpinBoxMaxFov, valuesOf<double>(selection, [](P p) { return p->MaxFov; }));
    DockPattern::fillField(ui.lineEditName, valuesOf<QString>(selection, [](P p) { return p->name(); }));
    updateSizeLabel();
}

void UIPanoProperties::updateSizeLabel()
{
    bool someFull = false;
    bool somePartial = false;
    // The conditional picks which of the two flags is set. A mixed selection sets both and an
    // empty one neither; both cases get the neutral label below.
    for (ORTPano* pano : selection)
        (pano->isFullSphere() ? someFull : somePartial) = true;
    if (someFull && !somePartial)
        ui.labelFaceWidth->setText(tr("Cube Face Size"));
    else if (somePartial && !someFull)
        ui.labelFaceWidth->setText(tr("Partial Panorama Width"));
    else
        ui.labelFaceWidth->setText(tr("Size"));
    // One full sphere in the selection is enough to show the nadir fields. The casts give the list
    // a single element type.
    for (QWidget* w : {static_cast<QWidget*>(ui.labelNadir), static_cast<QWidget*>(ui.lineEditNadirFile),
                       ui.widgetNadirButton, static_cast<QWidget*>(ui.labelScale),
                       static_cast<QWidget*>(ui.doubleSpinBoxNadirScale)})
        w->setVisible(someFull);
    // The nadir fields are filled here and not in updateSelection, so they are also up to date
    // when a field of view edit makes them appear.
    if (someFull)
    {
        updateNadirScale();
        updateNadirFile();
    }
}

void UIPanoProperties::updateNadirScale()
{
    QVector<double> values;
    for (ORTPano* pano : selection)
        if (values.isEmpty() || pano->isFullSphere())
            values.append(pano->nadirScale);
    DockPattern::fillField(ui.doubleSpinBoxNadirScale, values);
}

void UIPanoProperties::updateNadirFile()
{
    QVector<QString> files;
    for (ORTPano* pano : selection)
        if (files.isEmpty() || pano->isFullSphere())
            files.append(pano->nadirFile);
    DockPattern::fillField(ui.lineEditNadirFile, files);
}

// Takes limit and width from the panoramas again after a field of view change, the limit first for
// the same clamping reason as in updateSelection.
void UIPanoProperties::refreshFaceWidth()
{
    if (selection.isEmpty())
        return;
    ui.spinBoxFaceWidth->setMaximum(smallestMaximumFaceSize());
    DockPattern::fillField(ui.spinBoxFaceWidth, valuesOf<int>(selection, [](ORTPano* p) { return p->FaceWidth; }));
}

void UIPanoProperties::on_pushButtonOptimalSize_clicked()
{
    for (ORTPano* pano : selection)
        pano->setOptimalFaceWidth(100);
    // Read back from the panoramas, since each may have got a different width; the field then
    // shows the differing state. The new baseline keeps a later editingFinished from writing the
    // shown number over them.
    DockPattern::fillField(ui.spinBoxFaceWidth,
                           valuesOf<int>(selection, [](ORTPano* p) { return p->FaceWidth; }));
}

void UIPanoProperties::on_lineEditName_editingFinished()
{
    if (!acts(ui.lineEditName))
        return;
    // Clears the modified flag, so the second editingFinished that Qt sends when focus leaves
    // after Return does not write again.
    DockPattern::markWritten(ui.lineEditName);
    const QString text = ui.lineEditName->text();
    for (ORTPano* pano : selection)
        pano->setName(text);
}

void UIPanoProperties::onPushButtonSelectNadir_clicked()
{
    const QString file = DockPattern::getOpenFileName(
        this, tr("Nadir picture"), currentDirectory.path(),
        tr("Pictures") + " (*.png *.jpg *.jpeg *.tif *.tiff)" + "\n" + tr("Any files") + " (*)");
    // A cancelled dialog gives an empty name and leaves the current file alone; only Remove writes
    // an empty one.
    if (file.isEmpty())
        return;
    ui.lineEditNadirFile->setText(file);
    DockRun run(dockRun);
    on_lineEditNadirFile_editingFinished();
}

void UIPanoProperties::onPushButtonRemoveNadir_clicked()
{
    ui.lineEditNadirFile->setText(QString());
    DockRun run(dockRun);
    on_lineEditNadirFile_editingFinished();
}

void UIPanoProperties::on_lineEditNadirFile_editingFinished()
{
    // Read-only: only the dock's own runs write.
    if (!dockRun)
        return;
    const QString file = ui.lineEditNadirFile->text();
    try
    {
        // If one panorama throws, the loop stops: those before it already have the new file, those
        // after it still have their old one.
        for (ORTPano* pano : selection)
            pano->setNadirFile(file);
    }
    catch (const ZException& e)
    {
        DockPattern::critical(this, tr("Error"), QString::fromUtf8(e.what()));
        ui.lineEditNadirFile->setText(QString());
        // The caller's DockRun is still in force, so this nested call passes the test at the top
        // and gives the whole selection the empty file, which ends the half-written state.
        on_lineEditNadirFile_editingFinished();
    }
}

// The common path of the numeric slots. Returns whether a write took place, so that the field of
// view slots refresh the other fields only when needed.
template <typename Field, typename Value>
bool UIPanoProperties::writeField(Field* field, void (ORTPano::*setter)(Value))
{
    if (!acts(field))
        return false;
    // The shown value becomes the baseline, so a repeated editingFinished with the same number is
    // ignored.
    DockPattern::markWritten(field);
    // Taken once before the loop, so each panorama gets the same number even if the field changes
    // while the setters run.
    const auto value = field->value();
    for (ORTPano* pano : selection)
        (pano->*setter)(value);
    return true;
}

void UIPanoProperties::on_doubleSpinBoxNadirScale_editingFinished()
{
    writeField(ui.doubleSpinBoxNadirScale, &ORTPano::setNadirScale);
}

void UIPanoProperties::on_doubleSpinBoxMaxFov_editingFinished()
{
    writeField(ui.doubleSpinBoxMaxFov, &ORTPano::setMaxFov);
}

void UIPanoProperties::on_doubleSpinBoxMinFov_editingFinished()
{
    writeField(ui.doubleSpinBoxMinFov, &ORTPano::setMinFov);
}

void UIPanoProperties::on_doubleSpinBoxStartFov_editingFinished()
{
    writeField(ui.doubleSpinBoxStartFov, &ORTPano::setStartFov);
}

void UIPanoProperties::on_doubleSpinBoxStartPitch_editingFinished()
{
    writeField(ui.doubleSpinBoxStartPitch, &ORTPano::setStartPitch);
}

void UIPanoProperties::on_doubleSpinBoxStartYaw_editingFinished()
{
    writeField(ui.doubleSpinBoxStartYaw, &ORTPano::setStartYaw);
}

void UIPanoProperties::on_doubleSpinBoxPhi_editingFinished()
{
    writeField(ui.doubleSpinBoxPhi, &ORTPano::setPhi);
}

void UIPanoProperties::on_doubleSpinBoxVFov_editingFinished()
{
    // Nothing was written, so leaving an untouched field must not refill the others.
    if (!writeField(ui.doubleSpinBoxVFov, &ORTPano::setVFov))
        return;
    refreshFaceWidth();
    updateSizeLabel();
}

void UIPanoProperties::on_doubleSpinBoxHFov_editingFinished()
{
    if (!writeField(ui.doubleSpinBoxHFov, &ORTPano::setHFov))
        return;
    refreshFaceWidth();
    updateSizeLabel();
}

void UIPanoProperties::on_spinBoxJpegQuality_editingFinished()
{
    writeField(ui.spinBoxJpegQuality, &ORTPano::setJpegQuality);
}

void UIPanoProperties::on_spinBoxMaxPreviewSize_editingFinished()
{
    writeField(ui.spinBoxMaxPreviewSize, &ORTPano::setMaxPreviewSize);
}

// The spin box's maximum, set from smallestMaximumFaceSize, has already limited the number that is
// written here.
void UIPanoProperties::on_spinBoxFaceWidth_editingFinished()
{
    writeField(ui.spinBoxFaceWidth, &ORTPano::setFaceWidth);
}

void UIPanoProperties::setFloatingSize(bool floating)
{
    DockPattern::setFloatingSize(this, floating);
}

// The numbers pass through the spin boxes, so the panoramas get them as clamped and rounded by the
// fields. setValue does not emit editingFinished, hence the direct calls to the slots; one DockRun
// covers all three.
void UIPanoProperties::setStartPosition(double yaw, double pitch, double fov)
{
    ui.doubleSpinBoxStartYaw->setValue(yaw);
    ui.doubleSpinBoxStartPitch->setValue(pitch);
    ui.doubleSpinBoxStartFov->setValue(fov);
    DockRun run(dockRun);
    on_doubleSpinBoxStartYaw_editingFinished();
    on_doubleSpinBoxStartPitch_editingFinished();
    on_doubleSpinBoxStartFov_editingFinished();
}

// Writes even when the field already shows this value. With nothing selected only the field
// changes.
void UIPanoProperties::setMinFov(double value)
{
    ui.doubleSpinBoxMinFov->setValue(value);
    DockRun run(dockRun);
    on_doubleSpinBoxMinFov_editingFinished();
}

void UIPanoProperties::setMaxFov(double value)
{
    ui.doubleSpinBoxMaxFov->setValue(value);
    DockRun run(dockRun);
    on_doubleSpinBoxMaxFov_editingFinished();
}
