/*
 * Checks the panorama properties dock against real ORTPano objects: what it shows for no, one or
 * several selected panoramas, and what it writes back to them. The tests hand panoramas to
 * updateSelection(), work the fields through typing, clicks, signals or direct calls, then compare
 * the fields with the models and often count the modified signals. Values that differ within a
 * selection appear in grey, which greyed() recognises by the palette that initTestCase() installs.
 * Seams takes the place of the file dialog and the error box, so no test waits for a user.
 */
#include "PanoFixtures.h"

#include "docks/DockPattern.h"
#include "docks/UIPanoProperties.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The two colours must differ, because greyed() tells the states apart by an exact match.
const QColor kActiveText(10, 10, 10);
const QColor kDisabledText(160, 150, 140);

// A panorama of a picture w x h (a full sphere unless hfov says otherwise),
// with a spy on its modified signal.
struct Pano
{
    Pano(const QString& name, int w = 400, int h = 200, double hfov = 360.0)
        : pano(new ORTPano(WritePicture(name, w, h))), modified(pano.get(), &ORTPano::hasBeenModified)
    {
        if (hfov != 360.0)
            pano->setHFov(hfov);
        // Setting the field of view above may already have been reported, so the count starts from
        // zero once the panorama is ready.
        modified.clear();
    }
    // Declared before the spy, whose constructor needs the finished panorama. In reverse order of
    // destruction the spy then goes first.
    std::unique_ptr<ORTPano> pano;
    QSignalSpy modified;
};

// Reads the Active colours of the field's own palette: the dock greys a field by putting the
// disabled text colour there while the field stays usable. A field that is merely disabled keeps
// its normal Active colour and does not count as greyed.
bool greyed(const QWidget* field)
{
    return field->palette().color(QPalette::Active, QPalette::Text) == kDisabledText;
}

// Replaces the content the way a user would. Selecting everything first makes the typed text
// overwrite the old value instead of being added to it, and Return finishes the edit, so the field
// emits editingFinished().
void typeInto(QWidget* field, const QString& text)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// What Qt emits when the focus merely leaves every field.
void leaveEveryField(UIPanoProperties& dock)
{
    // Finds the spin boxes by type, so one added to the form later is covered without a change
    // here.
    for (QAbstractSpinBox* field : dock.findChildren<QAbstractSpinBox*>())
        emit field->editingFinished();
    // The line edits are named one by one, because a search by type would also return the inner
    // line edit of every spin box.
    emit dock.ui.lineEditName->editingFinished();
    emit dock.ui.lineEditNadirFile->editingFinished();
}

// Looks an action up by its visible text and returns null if there is none, so callers have to
// check the result before triggering it.
QAction* toolAction(QWidget* placeholder, const QString& text)
{
    for (QAction* action : placeholder->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The seams, counting their uses.
struct Seams
{
    // Both functions capture this object, so it has to outlive their use. The destructor therefore
    // replaces them with empty ones.
    Seams()
    {
        DockPattern::setOpenFileFunction([this](QWidget*, const QString& title, const QString&, const QString& filter) {
            ++dialogs;
            lastTitle = title;
            lastFilter = filter;
            return chosen;
        });
        DockPattern::setCriticalFunction([this](QWidget*, const QString& title, const QString& text) {
            errors.append(title + "|" + text);
        });
    }
    ~Seams()
    {
        DockPattern::setOpenFileFunction({});
        DockPattern::setCriticalFunction({});
    }
    // Empty at first, which is also what a file dialog returns when the user cancels.
    QString chosen;
    int dialogs = 0;
    QString lastTitle;
    QString lastFilter;
    QStringList errors;
};

}  // namespace

class UIPanoPropertiesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once before the other slots, and a slot with a _data partner
    // once per row. The pairing goes by name alone, so the two have to be renamed together.
    void initTestCase();
    void emptySelectionDisablesAndShowsMinimums();
    void differingValuesGreyedLeaveKeepsTypeWrites();
    void nanCountsAsADifference_data();
    void nanCountsAsADifference();
    void floatingResizesToTheMinimum_data();
    void floatingResizesToTheMinimum();
    void optimalSize_data();
    void optimalSize();
    void mixedSelectionShowsSizeAndNadir();
    void differingNadirsShowGreyedScaleAndEmptyFile();
    void nadirSelectAndRemove();
    void unreadableNadirClearsEveryNadirAfterOneBox();
    void valuesFromThePreviewClampAndReachBoth();
    void names();
    void partialByHFovRelabelsAndHidesNadir();
    void outOfRangeValuesShowClampedAndWriteNothing();
};

void UIPanoPropertiesTest::initTestCase()
{
    // Fixes the text colours for the whole run, so the checks do not depend on the style's own
    // palette. Inactive gets the same colour as Active, which keeps the look of a field
    // independent of whether its window has the focus.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Text, kActiveText);
    palette.setColor(QPalette::Inactive, QPalette::Text, kActiveText);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
    QApplication::setPalette(palette);
}

void UIPanoPropertiesTest::emptySelectionDisablesAndShowsMinimums()
{
    UIPanoProperties dock;
    QCOMPARE(dock.objectName(), QString("UIPanoPropertiesClass"));
    QCOMPARE(dock.windowTitle(), QString("Panorama Properties"));
    QVERIFY(!dock.isEnabled());
    // With nothing selected each box falls back to its lowest value, so these numbers also pin
    // down the lower limits: 0, 5, 128 and 0.05.
    QCOMPARE(dock.ui.doubleSpinBoxHFov->value(), 0.0);
    QCOMPARE(dock.ui.doubleSpinBoxStartFov->value(), 5.0);
    QCOMPARE(dock.ui.spinBoxMaxPreviewSize->value(), 128);
    QCOMPARE(dock.ui.doubleSpinBoxNadirScale->value(), 0.05);
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Size"));
    // isHidden() asks whether the field was hidden explicitly. isVisible() would prove nothing
    // here, since the dock has not been shown yet.
    QVERIFY(dock.ui.lineEditNadirFile->isHidden());
    // One width for all twelve boxes, at which the widest value ("-180.00")
    // shows whole: its advance, the line edit's margins (2 pixels on either
    // side) and a pixel for the cursor fit the edit field, with at most a few
    // pixels more where the style rounds up its arrows' column.
    dock.show();
    // The layout gives the boxes their final widths when the dock is shown, so measuring has to
    // wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    QDoubleSpinBox* phi = dock.ui.doubleSpinBoxPhi;
    QCOMPARE(phi->font().pointSize(), 10);
    const QList<QAbstractSpinBox*> boxes = dock.findChildren<QAbstractSpinBox*>();
    QCOMPARE(boxes.size(), 12);
    for (const QAbstractSpinBox* box : boxes)
        QCOMPARE(box->width(), phi->width());
    const int room = QFontMetrics(phi->font()).horizontalAdvance("-180.00") + 2 * 2 + 1;
    // The text is drawn in the spin box's inner line edit, which is narrower than the box by the
    // frame and the arrows.
    const int field = phi->findChild<QLineEdit*>()->width();
    QVERIFY2(field >= room && field <= room + 4, qPrintable(QString("%1 for %2").arg(field).arg(room)));

    Pano a("a.jpg");
    dock.updateSelection({a.pano.get()});
    QVERIFY(dock.isEnabled());
    QCOMPARE(dock.ui.doubleSpinBoxHFov->value(), 360.0);
    // Emptying the selection puts the fields back to their minimums. That must not be written to
    // the panorama selected until now, which the last check on its signal confirms.
    dock.updateSelection({});
    QVERIFY(!dock.isEnabled());
    QCOMPARE(dock.ui.lineEditName->text(), QString());
    QCOMPARE(a.modified.count(), 0);
}

void UIPanoPropertiesTest::differingValuesGreyedLeaveKeepsTypeWrites()
{
    UIPanoProperties dock;
    dock.show();
    Pano a("a.jpg"), b("b.jpg", 400, 200, 180.0);
    a.pano->setStartFov(70);
    b.pano->setStartFov(80);
    // The setters above have already sent their signals; clearing them lets the test count what
    // the dock itself causes.
    a.modified.clear();
    b.modified.clear();
    dock.updateSelection({a.pano.get(), b.pano.get()});
    QDoubleSpinBox* hfov = dock.ui.doubleSpinBoxHFov;
    // The models hold 360 and 180, so the box shows its minimum, 0, in grey, as a sign that there
    // is no common value.
    QCOMPARE(hfov->value(), 0.0);
    QVERIFY(greyed(hfov));
    // Both pictures are 400 x 200 and only the horizontal field of view was set apart, so the
    // vertical one agrees and stays in normal colour.
    QVERIFY(!greyed(dock.ui.doubleSpinBoxVFov));
    QCOMPARE(dock.ui.doubleSpinBoxStartFov->value(), 5.0);
    QVERIFY(greyed(dock.ui.doubleSpinBoxStartFov));

    // The fields now show 0 and 5 while the models hold 360 and 180, and 70 and 80. Writing on
    // editingFinished() without asking whether the user changed anything would overwrite all four.
    leaveEveryField(dock);
    QCOMPARE(hfov->value(), 0.0);
    QVERIFY(greyed(hfov));
    QCOMPARE(a.pano->HFov, 360.0);
    QCOMPARE(b.pano->HFov, 180.0);
    QCOMPARE(a.pano->StartFov, 70.0);
    QCOMPARE(b.pano->StartFov, 80.0);
    QCOMPARE(a.modified.count() + b.modified.count(), 0);

    // A value that was really typed goes to every selected panorama, and since they agree from
    // then on, the grey disappears.
    typeInto(hfov, "180");
    QCOMPARE(a.pano->HFov, 180.0);
    QCOMPARE(b.pano->HFov, 180.0);
    QVERIFY(!greyed(hfov));
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Partial Panorama Width"));

    // A typed 0 reaches the model, which ignores it; the field keeps it.
    typeInto(hfov, "0");
    QCOMPARE(a.pano->HFov, 180.0);
    QCOMPARE(hfov->value(), 0.0);
}

void UIPanoPropertiesTest::nanCountsAsADifference_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<bool>("differs");
    const double nan = std::nan("");
    // 12.5 and 12.25 are exact in binary and need no more than two decimals, so rounding in the
    // box cannot blur the result.
    QTest::newRow("equal") << 12.5 << 12.5 << false;
    QTest::newRow("different") << 12.5 << 12.25 << true;
    QTest::newRow("NaN first") << nan << 12.5 << true;
    QTest::newRow("NaN second") << 12.5 << nan << true;
    // NaN is not equal even to itself, so two panoramas that both hold it still count as
    // different.
    QTest::newRow("both NaN") << nan << nan << true;
}

void UIPanoPropertiesTest::nanCountsAsADifference()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(bool, differs);
    UIPanoProperties dock;
    Pano a("a.jpg"), b("b.jpg");
    a.pano->setStartPitch(first);
    b.pano->setStartPitch(second);
    dock.updateSelection({a.pano.get(), b.pano.get()});
    QCOMPARE(greyed(dock.ui.doubleSpinBoxStartPitch), differs);
    // A difference shows as 0 in this box. That also keeps the NaN rows comparable, because the
    // expected value is then 0 and not the NaN from the row.
    QCOMPARE(dock.ui.doubleSpinBoxStartPitch->value(), differs ? 0.0 : first);
}

void UIPanoPropertiesTest::floatingResizesToTheMinimum_data()
{
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("formHeight");  // 0: the form as it is, some 600 x 350
    QTest::addColumn<QSize>("floating");  // empty: the form's own size
    // On Qt's offscreen screen, 800 x 600.
    QTest::newRow("the dock's minimum, above the form") << QSize(780, 580) << 0 << QSize(780, 580);
    // The form asks for 1500 pixels in height, but the screen offers 600, so the height stops
    // there. The width is the dock's own minimum of 780.
    QTest::newRow("a form taller than the screen") << QSize(780, 160) << 1500 << QSize(780, 600);
    // An empty size cannot be compared directly; it tells the test to check the viewport against
    // the form instead.
    QTest::newRow("the form above the dock's minimum") << QSize(210, 160) << 0 << QSize();
}

void UIPanoPropertiesTest::floatingResizesToTheMinimum()
{
    QFETCH(QSize, minimum);
    QFETCH(int, formHeight);
    QFETCH(QSize, floating);
    UIPanoProperties dock;
    if (formHeight > 0)
    {
        // A tall child in the form's grid drives up the form's minimum height. addWidget() hands
        // it to the form, which deletes it.
        auto* tall = new QWidget;
        tall->setMinimumHeight(formHeight);
        dock.ui.gridLayout_5->addWidget(tall, 5, 0);
    }
    auto* area = qobject_cast<QScrollArea*>(dock.widget());
    QVERIFY(area);
    dock.setMinimumSize(minimum);
    // No row expects 790 x 590, so an unchanged size means that no resize took place.
    dock.resize(790, 590);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    const QSize form = area->widget()->minimumSizeHint();
    // Guards the first row: only if the form is smaller than 780 x 580 is it the dock's minimum
    // that decides the size.
    if (formHeight == 0)
        QVERIFY(form.width() < 780 && form.height() < 560);
    // The expected sizes in the rows hold for a screen of 800 x 600, so another platform plugin
    // would fail here first, with a clear reason.
    QCOMPARE(dock.screen()->availableGeometry().size(), QSize(800, 600));
    // The signal is emitted by hand, so the dock's reaction is tested without a window manager
    // taking part. Docking, reported as false, must leave the size alone.
    emit dock.topLevelChanged(false);
    QCOMPARE(dock.size(), QSize(790, 590));

    // The new size may arrive through the event loop, so the comparisons below keep retrying for a
    // while instead of looking once.
    emit dock.topLevelChanged(true);
    if (!floating.isEmpty())
        QTRY_COMPARE(dock.size(), floating);
    else  // the form's own height, no more
        QTRY_COMPARE(area->viewport()->height(), form.height());
    // The viewport is at least as wide as the form needs, so there is no need to scroll sideways.
    QVERIFY(area->viewport()->width() >= form.width());
}

void UIPanoPropertiesTest::optimalSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("hfov");
    QTest::addColumn<int>("faceWidth");
    // For a full sphere the result matches the picture's width divided by pi and rounded up: 8000
    // / pi is 2546.48, which gives 2547. In the next two rows 20000 gives 6367, cut to 5000, and
    // 300 gives 96, raised to 128.
    QTest::newRow("full sphere 8000") << 8000 << 4 << 360.0 << 2547;
    QTest::newRow("full sphere 20000, limited") << 20000 << 4 << 360.0 << 5000;
    QTest::newRow("full sphere 300, raised") << 300 << 4 << 360.0 << 128;
    // A partial panorama takes the picture's own width, and the limit of 5000 for full spheres
    // does not apply to it.
    QTest::newRow("partial 10000 x 2000") << 10000 << 2000 << 180.0 << 10000;
}

void UIPanoPropertiesTest::optimalSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, hfov);
    QFETCH(int, faceWidth);
    UIPanoProperties dock;
    // The width is part of the file name, so each row works on a picture of its own.
    Pano a(QString("w%1.jpg").arg(width), width, height, hfov);
    // Starts from a size that the button has to change, except in the raised row, where 128 is
    // also the result.
    a.pano->setFaceWidth(128);
    dock.updateSelection({a.pano.get()});
    dock.ui.pushButtonOptimalSize->click();
    QCOMPARE(a.pano->FaceWidth, faceWidth);
    QCOMPARE(dock.ui.spinBoxFaceWidth->value(), faceWidth);
}

void UIPanoPropertiesTest::mixedSelectionShowsSizeAndNadir()
{
    UIPanoProperties dock;
    Pano full("full.jpg", 20000, 4), partial("partial.jpg", 200, 2000, 180.0);
    // Guards the check of the maximum below: it tells the two limits apart only if the partial
    // panorama's is under the 5000 of a full sphere.
    QVERIFY(partial.pano->maximumFaceSize() < 5000);
    dock.updateSelection({full.pano.get(), partial.pano.get()});
    // A full and a partial panorama together get the neutral label. The nadir fields stay visible
    // because one of the two can use them.
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Size"));
    QVERIFY(!dock.ui.lineEditNadirFile->isHidden());
    QVERIFY(!dock.ui.doubleSpinBoxNadirScale->isHidden());
    // The lower of the two limits applies, so that a typed size fits every selected panorama.
    QCOMPARE(dock.ui.spinBoxFaceWidth->maximum(), partial.pano->maximumFaceSize());

    // Selecting the full sphere alone has to raise the maximum again after the lower limit of the
    // mixed selection.
    dock.updateSelection({full.pano.get()});
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Cube Face Size"));
    QCOMPARE(dock.ui.spinBoxFaceWidth->maximum(), 5000);
    // The maximum stays after an empty selection.
    dock.updateSelection({});
    QCOMPARE(dock.ui.spinBoxFaceWidth->maximum(), 5000);
    dock.updateSelection({partial.pano.get()});
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Partial Panorama Width"));
    QVERIFY(dock.ui.lineEditNadirFile->isHidden());
}

void UIPanoPropertiesTest::differingNadirsShowGreyedScaleAndEmptyFile()
{
    UIPanoProperties dock;
    Pano a("a.jpg"), b("b.jpg");
    const QString n1 = WritePicture("n1.jpg", 16, 16), n2 = WritePicture("n2.jpg", 16, 16);
    a.pano->setNadirFile(n1);
    b.pano->setNadirFile(n1);
    a.pano->setNadirScale(0.2);
    b.pano->setNadirScale(0.5);
    dock.updateSelection({a.pano.get(), b.pano.get()});
    QVERIFY(greyed(dock.ui.doubleSpinBoxNadirScale));
    // 0.2 and 0.5 differ, so the box shows its minimum in grey, while the file name, which is the
    // same in both, still appears in full.
    QCOMPARE(dock.ui.doubleSpinBoxNadirScale->value(), 0.05);
    QCOMPARE(dock.ui.lineEditNadirFile->text(), n1);
    b.pano->setNadirFile(n2);
    dock.updateSelection({a.pano.get(), b.pano.get()});
    // Two different files leave the field empty, the same look as having no nadir at all.
    QCOMPARE(dock.ui.lineEditNadirFile->text(), QString());
    a.modified.clear();
    b.modified.clear();
    // The empty file field is the delicate one: taken as an entry on leaving, it would remove both
    // nadirs.
    leaveEveryField(dock);
    QCOMPARE(a.pano->nadirScale, 0.2);
    QCOMPARE(b.pano->nadirScale, 0.5);
    QCOMPARE(a.pano->nadirFile, n1);
    QCOMPARE(b.pano->nadirFile, n2);
    QCOMPARE(a.modified.count() + b.modified.count(), 0);
}

void UIPanoPropertiesTest::nadirSelectAndRemove()
{
    Seams seams;
    UIPanoProperties dock;
    Pano a("a.jpg"), b("b.jpg");
    const QString n1 = WritePicture("n1.jpg", 16, 16);
    // One panorama has a nadir and the other has none, so a cancelled dialog can be seen to keep
    // both states.
    a.pano->setNadirFile(n1);
    a.modified.clear();
    dock.updateSelection({a.pano.get(), b.pano.get()});
    QAction* select = toolAction(dock.ui.widgetNadirButton, "Select");
    QAction* remove = toolAction(dock.ui.widgetNadirButton, "Remove");
    // toolAction() returns null if a text has changed, so this has to come before the first
    // trigger().
    QVERIFY(select && remove);

    // Cancelled: nothing changes.
    select->trigger();
    QCOMPARE(seams.dialogs, 1);
    QCOMPARE(seams.lastTitle, QString("Nadir picture"));
    QCOMPARE(seams.lastFilter, QString("Pictures (*.png *.jpg *.jpeg *.tif *.tiff)\nAny files (*)"));
    QCOMPARE(a.pano->nadirFile, n1);
    QCOMPARE(b.pano->nadirFile, QString());
    QCOMPARE(a.modified.count() + b.modified.count(), 0);

    const QString n2 = WritePicture("n2.jpg", 16, 16);
    seams.chosen = n2;
    select->trigger();
    QCOMPARE(dock.ui.lineEditNadirFile->text(), n2);
    QCOMPARE(a.pano->nadirFile, n2);
    QCOMPARE(b.pano->nadirFile, n2);
    // Setting the file also loads the picture, not just the name.
    QVERIFY(b.pano->nadirPicture);

    // Removing goes through without an error box, although the panoramas end up with an empty file
    // name.
    remove->trigger();
    QCOMPARE(a.pano->nadirFile, QString());
    QCOMPARE(b.pano->nadirFile, QString());
    QVERIFY(seams.errors.isEmpty());
}

void UIPanoPropertiesTest::unreadableNadirClearsEveryNadirAfterOneBox()
{
    Seams seams;
    UIPanoProperties dock;
    Pano a("a.jpg"), b("b.jpg");
    const QString n1 = WritePicture("n1.jpg", 16, 16);
    a.pano->setNadirFile(n1);
    b.pano->setNadirFile(n1);
    dock.updateSelection({a.pano.get(), b.pano.get()});
    // The name ends in .jpg but the content is plain text, so the file exists and it is the
    // decoding that fails.
    seams.chosen = WriteFile("broken.jpg", "not a picture");
    dock.onPushButtonSelectNadir_clicked();
    // Two panoramas are selected and both get the broken file, yet the user sees a single message.
    QCOMPARE(seams.errors.size(), 1);
    QCOMPARE(seams.errors.first(), "Error|Can't create image from file : " + seams.chosen);
    QCOMPARE(dock.ui.lineEditNadirFile->text(), QString());
    for (Pano* p : {&a, &b})
    {
        // The earlier, readable n1.jpg is not restored: the name and the picture are both gone, in
        // both panoramas.
        QCOMPARE(p->pano->nadirFile, QString());
        QVERIFY(!p->pano->nadirPicture);
    }
}

void UIPanoPropertiesTest::valuesFromThePreviewClampAndReachBoth()
{
    UIPanoProperties dock;
    Pano a("a.jpg"), b("b.jpg");
    a.pano->setStartYaw(12);
    dock.updateSelection({a.pano.get(), b.pano.get()});
    // The values pass through the boxes, which clamp and round them to two decimals: yaw 200
    // becomes 180, pitch 10.004 becomes 10.00, and the fov of 60 stays. Below, 2 rises to 5 and
    // 120.123 becomes 120.12.
    dock.setStartPosition(200, 10.004, 60);
    dock.setMinFov(2);
    dock.setMaxFov(120.123);
    for (Pano* p : {&a, &b})
    {
        QCOMPARE(p->pano->StartYaw, 180.0);
        QCOMPARE(p->pano->StartPitch, 10.0);
        QCOMPARE(p->pano->StartFov, 60.0);
        QCOMPARE(p->pano->MinFov, 5.0);
        QCOMPARE(p->pano->MaxFov, 120.12);
    }
    // The same value again from the preview still writes (a dock run).
    a.modified.clear();
    // The box already shows 5, and a spin box sends no valueChanged() for an unchanged value, so
    // the write cannot depend on that signal.
    dock.setMinFov(5);
    QCOMPARE(a.modified.count(), 1);
    // Only one panorama had its yaw set at the start; after the common value from the preview the
    // field must not be grey.
    QVERIFY(!greyed(dock.ui.doubleSpinBoxStartYaw));
}

void UIPanoPropertiesTest::names()
{
    UIPanoProperties dock;
    dock.show();
    Pano a("first.jpg"), b("second.jpg");
    dock.updateSelection({a.pano.get(), b.pano.get()});
    // Differing names show as an empty field, and leaving it untouched must not write that
    // emptiness to either panorama.
    QCOMPARE(dock.ui.lineEditName->text(), QString());
    emit dock.ui.lineEditName->editingFinished();
    QCOMPARE(a.pano->name(), QString("first"));
    QCOMPARE(b.pano->name(), QString("second"));
    QCOMPARE(a.modified.count() + b.modified.count(), 0);

    typeInto(dock.ui.lineEditName, "Hall");
    // Name is the stored text, while name() returns what is displayed. It falls back to the file
    // name without its extension when Name is empty.
    QCOMPARE(a.pano->Name, QString("Hall"));
    QCOMPARE(b.pano->Name, QString("Hall"));

    dock.updateSelection({a.pano.get()});
    QCOMPARE(dock.ui.lineEditName->text(), QString("Hall"));
    // typeInto() with an empty text would leave the selected name standing, so it is deleted with
    // a key press.
    dock.ui.lineEditName->selectAll();
    QTest::keyClick(dock.ui.lineEditName, Qt::Key_Delete);
    QTest::keyClick(dock.ui.lineEditName, Qt::Key_Return);
    // Emptying the field by hand counts as an edit and is stored, unlike merely leaving a field
    // that was empty from the start.
    QCOMPARE(a.pano->Name, QString());
    QCOMPARE(a.pano->name(), QString("first"));
}

void UIPanoPropertiesTest::partialByHFovRelabelsAndHidesNadir()
{
    UIPanoProperties dock;
    dock.show();
    Pano a("wide.jpg", 6000, 3000);
    dock.updateSelection({a.pano.get()});
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Cube Face Size"));
    QCOMPARE(dock.ui.spinBoxFaceWidth->maximum(), 5000);
    typeInto(dock.ui.doubleSpinBoxHFov, "180");
    // Going from 360 to 180 turns the full sphere into a partial panorama while it is selected.
    // Label, nadir fields and maximum have to follow at once, without another updateSelection().
    QCOMPARE(a.pano->HFov, 180.0);
    QCOMPARE(dock.ui.labelFaceWidth->text(), QString("Partial Panorama Width"));
    QVERIFY(dock.ui.lineEditNadirFile->isHidden());
    QVERIFY(dock.ui.labelScale->isHidden());
    QCOMPARE(dock.ui.spinBoxFaceWidth->maximum(), a.pano->maximumFaceSize());
    // If the new limit happened to be 5000 as well, the check before this one would pass even with
    // a maximum that was not updated.
    QVERIFY(a.pano->maximumFaceSize() != 5000);
    // Moving the maximum can change what the box shows, so field and model are compared once more
    // afterwards.
    QCOMPARE(dock.ui.spinBoxFaceWidth->value(), a.pano->FaceWidth);
}

void UIPanoPropertiesTest::outOfRangeValuesShowClampedAndWriteNothing()
{
    UIPanoProperties dock;
    Pano high("high.jpg"), low("low.jpg");
    high.pano->setMaxPreviewSize(2000);
    high.pano->setJpegQuality(150);
    high.pano->setStartFov(300);
    high.pano->setPhi(400);
    // The scale and the face width are written straight to the members, past the setters, so the
    // model is sure to hold values outside the boxes' ranges.
    high.pano->nadirScale = 5;
    high.pano->FaceWidth = 9000;
    low.pano->setMaxPreviewSize(100);
    low.pano->setMinFov(0);
    low.pano->setJpegQuality(-3);
    struct Shown
    {
        Pano* pano;
        int preview, quality;
        double startFov, minFov, phi, scale;
        int face;
    };
    // The values expected on screen, cut to the limits: for high, preview 2000 shows as 1024,
    // quality 150 as 12, start fov 300 as 170, phi 400 as 180, scale 5 as 1.0 and face 9000 as
    // 5000. For low, preview 100 shows as 128, quality -3 as 0 and min fov 0 as 5. The start fov
    // of 90 and the scale of 0.2 were not set here and lie within range.
    for (const Shown& s : {Shown{&high, 1024, 12, 170, 5, 180, 1.0, 5000}, Shown{&low, 128, 0, 90, 5, 0, 0.2, 128}})
    {
        ORTPano* p = s.pano->pano.get();
        // Read from the model after the setters have run, so the comparison at the end holds for
        // whatever they stored.
        const double phi = p->Phi, startFov = p->StartFov, minFov = p->MinFov, scale = p->nadirScale;
        const int preview = p->MaxPreviewSize, quality = p->JpegQuality, face = p->FaceWidth;
        s.pano->modified.clear();
        dock.updateSelection({p});
        QCOMPARE(dock.ui.spinBoxMaxPreviewSize->value(), s.preview);
        QCOMPARE(dock.ui.spinBoxJpegQuality->value(), s.quality);
        QCOMPARE(dock.ui.doubleSpinBoxStartFov->value(), s.startFov);
        QCOMPARE(dock.ui.doubleSpinBoxMinFov->value(), s.minFov);
        QCOMPARE(dock.ui.doubleSpinBoxPhi->value(), s.phi);
        QCOMPARE(dock.ui.doubleSpinBoxNadirScale->value(), s.scale);
        QCOMPARE(dock.ui.spinBoxFaceWidth->value(), s.face);
        // The box shows 170 while the model holds 300. Writing the shown value back on leaving
        // would change a panorama the user only looked at.
        leaveEveryField(dock);
        QCOMPARE(s.pano->modified.count(), 0);
        QCOMPARE(p->Phi, phi);
        QCOMPARE(p->StartFov, startFov);
        QCOMPARE(p->MinFov, minFov);
        QCOMPARE(p->nadirScale, scale);
        QCOMPARE(p->MaxPreviewSize, preview);
        QCOMPARE(p->JpegQuality, quality);
        QCOMPARE(p->FaceWidth, face);
    }
}

int main(int argc, char** argv)
{
    // Widgets need the QApplication, so it comes first. The cache is created next and outlives the
    // test object, so it exists for as long as the tests make panoramas.
    QApplication app(argc, argv);
    ImageDefCache2 cache;
    UIPanoPropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UIPanoPropertiesTest.moc"
