/*
 * Checks the hotspot properties dock, which edits one or several selected spots at once. A test
 * builds a small tour, selects spots with updateSelection, edits through the widgets or the dock's
 * slots, then reads the spots back. Two rules recur: a value that differs across the selection is
 * shown as blank or greyed, and merely showing or leaving a field must not write to a spot. Signal
 * spies on the spots catch such unwanted writes.
 */
#include "PanoFixtures.h"

#include "docks/DockPattern.h"
#include "docks/UISpotProperties.h"
#include "imagefiles/ImageDefCache2.h"
#include "widgets/UIHelp.h"
#include "widgets/WColor.h"
#include "widgets/WColorButton.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// An unusual shade, so that finding it in a field's palette cannot be a coincidence of the
// platform style.
const QColor kDisabledText(160, 150, 140);

// Three points make a spot that the dock treats as a polygon, with colour and visibility rows; the
// single point below gives the displayed object row instead.
QPolygonF polygon()
{
    return QPolygonF(QVector<QPointF>{{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}});
}

QPolygonF point()
{
    return QPolygonF(QVector<QPointF>{{0.5, 0.5}});
}

// Three panoramas; hotspots go on the first and link to the others.
struct Tour
{
    Tour()
    {
        for (const char* name : {"hall.jpg", "garden.jpg", "tower.jpg"})
            project.addPano(new ORTPano(WritePicture(name, 64, 32)));
        home = project.panos[0];
        garden = project.panos[1];
        tower = project.panos[2];
        // A start view other than 0 lets a test tell "destination unset, start view shown" from a
        // plain zero.
        tower->setStartYaw(30);
    }
    ORTSpot* spot(const QPolygonF& points = polygon()) { return home->addSpot(points); }
    ORTProject project;
    // The three pointers refer to panoramas held in the project's list, in the order in which the
    // pictures were added.
    ORTPano* home;
    ORTPano* garden;
    ORTPano* tower;
};

// Tests create it after the Tour, so it is destroyed first and the dock does not outlive the
// panoramas and spots it shows.
struct Dock
{
    explicit Dock(Tour& tour)
    {
        QObject::connect(&tour.project, &ORTProject::panoListChanged, &dock, &UISpotProperties::updatePanoList);
        // The panoramas were added before the connection above existed, so the first list has to
        // be passed by hand.
        dock.updatePanoList(tour.project.panos);
        dock.show();
    }
    UISpotProperties dock;
};

// Reads the Active colour group, so it detects a field that is drawn in the disabled text colour
// while it may still be enabled and editable.
bool greyed(const QWidget* field)
{
    return field->palette().color(QPalette::Active, QPalette::Text) == kDisabledText;
}

// Imitates a user replacing the whole content: select all, type, then press Return to commit.
// Empty text has no keys to send, so Delete clears the selection instead.
void typeInto(QWidget* field, const QString& text)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Emits the signal a field gives when it loses focus, without changing its value. The second loop
// also reaches the line edits inside the spin boxes.
void leaveEveryField(UISpotProperties& dock)
{
    for (QAbstractSpinBox* field : dock.findChildren<QAbstractSpinBox*>())
        emit field->editingFinished();
    for (QLineEdit* field : dock.findChildren<QLineEdit*>())
        emit field->editingFinished();
}

// Adds up the signals of all spies, so one comparison with 0 proves that no watched spot was
// modified.
int modifications(const QVector<QSignalSpy*>& spies)
{
    int n = 0;
    for (QSignalSpy* spy : spies)
        n += spy->count();
    return n;
}

// Compares the whole text, case included, and gives null when nothing matches.
QAction* toolAction(QWidget* placeholder, const QString& text)
{
    for (QAction* action : placeholder->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

}  // namespace

// There is no hook between tests here: a test gets fresh state from its own tour and dock, and the
// palette is set once for the whole run.
class UISpotPropertiesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptySelection();
    void rowsByShape_data();
    void rowsByShape();
    void differentLinksShowNoEntryAndKeep();
    void sameTextDifferentKindsShowNothing();
    void embeddedRowPlace_data();
    void embeddedRowPlace();
    void spotEditionNeededOnlyOnAChangedEntry();
    void urlOverAPanoramaLink();
    void embeddedObjectDialog();
    void colours();
    void unchangedAcceptedColourWritesNothing();
    void destinationFromThePreview();
    void destinationFovAtLeast5();
    void renamedPanoramaKeepsLinks();
    void handEditedValues();
    void helpPopUp();
};

void UISpotPropertiesTest::initTestCase()
{
    QPalette palette = QApplication::palette();
    // Normal text is made black in both the active and the inactive group, so it differs from the
    // disabled colour whether or not the window has the focus.
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
    QApplication::setPalette(palette);
}

void UISpotPropertiesTest::emptySelection()
{
    Tour tour;
    Dock d(tour);
    UISpotProperties& dock = d.dock;
    QVERIFY(!dock.isEnabled());
    QCOMPARE(dock.ui.comboBoxPano->currentText(), QString("none"));
    QCOMPARE(dock.ui.lineEditUrl->text(), QString());
    QCOMPARE(dock.ui.lineEditTooltip->text(), QString());
    // isHidden reports whether the widget itself was hidden, whereas isVisible would also depend
    // on its parents.
    QVERIFY(dock.ui.doubleSpinBoxStartYaw->isHidden());
    QVERIFY(dock.ui.widgetEmbbededPosition->isHidden());
    QVERIFY(dock.ui.lineEditDisplayedObject->isHidden());
    QVERIFY(dock.ui.colorButton->isHidden());
    QVERIFY(!dock.ui.lineEditTooltip->isHidden());
    QCOMPARE(dock.ui.labelPano1->text(), QString("<u>Transition<u/> :"));
}

void UISpotPropertiesTest::rowsByShape_data()
{
    QTest::addColumn<bool>("withPoint");
    QTest::addColumn<bool>("withPolygon");
    // The shown rows are the union over the selection: one point is enough for the object row and
    // one polygon for the colour row, so "both" shows the two together.
    QTest::newRow("point") << true << false;
    QTest::newRow("polygon") << false << true;
    QTest::newRow("both") << true << true;
}

void UISpotPropertiesTest::rowsByShape()
{
    QFETCH(bool, withPoint);
    QFETCH(bool, withPolygon);
    Tour tour;
    Dock d(tour);
    SpotVector spots;
    if (withPoint)
        spots << tour.spot(point());
    if (withPolygon)
        spots << tour.spot();
    d.dock.updateSelection(spots);
    QVERIFY(d.dock.isEnabled());
    QCOMPARE(!d.dock.ui.lineEditDisplayedObject->isHidden(), withPoint);
    QCOMPARE(!d.dock.ui.labelObject->isHidden(), withPoint);
    QCOMPARE(!d.dock.ui.colorButton->isHidden(), withPolygon);
    QCOMPARE(!d.dock.ui.checkBoxVisible->isHidden(), withPolygon);
}

void UISpotPropertiesTest::differentLinksShowNoEntryAndKeep()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* a = tour.spot();
    ORTSpot* b = tour.spot();
    a->setLinkPano(tour.garden, true);
    b->setLinkPano(tour.tower, true);
    // Yaw differs between the spots and pitch agrees, so one selection covers both cases: yaw
    // shows a greyed 0, pitch a normal 5.
    a->setDestinationYaw(10);
    b->setDestinationYaw(20);
    a->setDestinationPitch(5);
    b->setDestinationPitch(5);
    QSignalSpy ma(a, &ORTSpot::hasBeenModified), mb(b, &ORTSpot::hasBeenModified);
    d.dock.updateSelection({a, b});
    // Index -1 means no entry at all, which differs from row 0, "none": the spots do have links,
    // just not the same one.
    QCOMPARE(d.dock.ui.comboBoxPano->currentIndex(), -1);
    QVERIFY(!d.dock.ui.doubleSpinBoxStartYaw->isHidden());
    QVERIFY(greyed(d.dock.ui.doubleSpinBoxStartYaw));
    QCOMPARE(d.dock.ui.doubleSpinBoxStartYaw->value(), 0.0);
    QVERIFY(!greyed(d.dock.ui.doubleSpinBoxStartPitch));
    QCOMPARE(d.dock.ui.doubleSpinBoxStartPitch->value(), 5.0);
    // The greyed yaw field holds 0 here. Leaving it must not store that 0 over the 10 and the 20.
    leaveEveryField(d.dock);
    QCOMPARE(a->linkPano, tour.garden);
    QCOMPARE(b->linkPano, tour.tower);
    QCOMPARE(a->Yaw, 10.0);
    QCOMPARE(b->Yaw, 20.0);
    QCOMPARE(ma.count() + mb.count(), 0);
}

void UISpotPropertiesTest::sameTextDifferentKindsShowNothing()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* a = tour.spot();
    ORTSpot* b = tour.spot();
    a->setUrl("page.html", ORTSpot::Url);
    // The text equals that of the other spot but the kind does not, so neither the URL field nor
    // the HTML field may claim it for both.
    b->setUrl("page.html", ORTSpot::Html);
    d.dock.updateSelection({a, b});
    QCOMPARE(d.dock.ui.lineEditUrl->text(), QString());
    QCOMPARE(d.dock.ui.lineEditHtml->text(), QString());
    QCOMPARE(d.dock.ui.lineEditEmbbededObject->text(), QString());
    d.dock.updateSelection({b});
    QCOMPARE(d.dock.ui.lineEditHtml->text(), QString("page.html"));
}

// The position controls move within the grid: row 6 when the selection holds embedded HTML alone,
// row 9 as soon as an embedded object is part of it.
void UISpotPropertiesTest::embeddedRowPlace_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<int>("row");
    QTest::newRow("HTML") << QList<int>{ORTSpot::Html} << 6;
    QTest::newRow("object") << QList<int>{ORTSpot::ObjectFile} << 9;
    QTest::newRow("both kinds") << QList<int>{ORTSpot::Html, ORTSpot::ObjectFile} << 9;
}

void UISpotPropertiesTest::embeddedRowPlace()
{
    QFETCH(QList<int>, kinds);
    QFETCH(int, row);
    Tour tour;
    Dock d(tour);
    SpotVector spots;
    for (int kind : kinds)
    {
        ORTSpot* spot = tour.spot();
        // The number of the kind is part of the text, so in the mixed row the two spots differ in
        // text as well as in kind.
        spot->setUrl("x" + QString::number(kind), ORTSpot::UrlType(kind));
        spots << spot;
    }
    d.dock.updateSelection(spots);
    QVERIFY(!d.dock.ui.widgetEmbbededPosition->isHidden());
    // The controls sit in a nested layout, so they are found by comparing layout pointers.
    // getItemPosition needs the index of the item, not the item.
    int index = -1;
    for (int i = 0; i < d.dock.ui.gridLayoutLink->count(); ++i)
        if (d.dock.ui.gridLayoutLink->itemAt(i)->layout() == d.dock.ui.gridLayoutPosition)
            index = i;
    QVERIFY(index >= 0);
    int r = -1, c = -1, rs = 0, cs = 0;
    d.dock.ui.gridLayoutLink->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, 2);
}

void UISpotPropertiesTest::spotEditionNeededOnlyOnAChangedEntry()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* linked = tour.spot();
    ORTSpot* plain = tour.spot();
    linked->setLinkPano(tour.tower, true);
    QSignalSpy spy(&d.dock, &UISpotProperties::spotEditionNeeded);
    // An unlinked spot leaves the entry at "none", where it already was, so no signal is due.
    d.dock.updateSelection({plain});
    QCOMPARE(spy.count(), 0);
    d.dock.updateSelection({linked});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ORTSpot*>(), linked);
    QCOMPARE(d.dock.ui.doubleSpinBoxStartYaw->value(), 30.0);  // the unset destination: the start view
    // Selecting the same spot again keeps the entry, and the count stays at 1.
    d.dock.updateSelection({linked});
    QCOMPARE(spy.count(), 1);
    // The field showed 30 from the start view of the panorama, yet the spot still has no
    // destination of its own.
    QCOMPARE(linked->Yaw, ORTSpot::kUnset);
}

void UISpotPropertiesTest::urlOverAPanoramaLink()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* spot = tour.spot();
    spot->setLinkPano(tour.garden, true);
    d.dock.updateSelection({spot});
    // Created after the selection, which changes the entry and would otherwise be counted as well.
    QSignalSpy spy(&d.dock, &UISpotProperties::spotEditionNeeded);
    typeInto(d.dock.ui.lineEditUrl, "http://example.org");
    QCOMPARE(spot->linkPano, nullptr);
    QCOMPARE(spot->url, QString("http://example.org"));
    QCOMPARE(d.dock.ui.comboBoxPano->currentIndex(), 0);
    QVERIFY(d.dock.ui.doubleSpinBoxStartYaw->isHidden());
    QCOMPARE(spy.count(), 1);
    // A null spot tells the receiver that there is no longer a panorama link to edit.
    QCOMPARE(spy.at(0).at(0).value<ORTSpot*>(), nullptr);
    typeInto(d.dock.ui.lineEditUrl, "");
    QCOMPARE(spot->url, QString());
    QCOMPARE(spot->linkPano, nullptr);
    // Clearing the URL leaves the entry at "none", so the signal is not sent a second time.
    QCOMPARE(spy.count(), 1);
}

void UISpotPropertiesTest::embeddedObjectDialog()
{
    QString chosen;
    QStringList titles;
    // The function captures two locals by reference, which is why it is cleared at the end, while
    // they still exist.
    DockPattern::setOpenFileFunction([&](QWidget*, const QString& title, const QString&, const QString&) {
        titles << title;
        return chosen;
    });
    Tour tour;
    Dock d(tour);
    ORTSpot* spot = tour.spot(point());
    spot->setUrl("/objects/a.swf", ORTSpot::ObjectFile);
    d.dock.updateSelection({spot});
    QSignalSpy modified(spot, &ORTSpot::hasBeenModified);
    QAction* select = toolAction(d.dock.ui.widgetEmbbededObjectButton, "Select");
    QAction* remove = toolAction(d.dock.ui.widgetEmbbededObjectButton, "Remove");
    chosen = "/objects/a.swf";
    // Choosing the file that is already set must not count as a modification.
    select->trigger();
    QCOMPARE(modified.count(), 0);
    chosen = "/objects/b.swf";
    select->trigger();
    QCOMPARE(spot->url, QString("/objects/b.swf"));
    remove->trigger();
    QCOMPARE(spot->url, QString());
    // With nothing embedded any more, the position controls have no use and are hidden.
    QVERIFY(d.dock.ui.widgetEmbbededPosition->isHidden());
    modified.clear();
    remove->trigger();  // empty field: nothing
    QCOMPARE(modified.count(), 0);

    chosen = "/objects/logo.png";
    // This second button fills Object, the picture shown for a point, and leaves the link alone.
    toolAction(d.dock.ui.widgetObjectButton, "Select")->trigger();
    QCOMPARE(spot->Object, QString("/objects/logo.png"));
    // One title for each of the three selections; the two removals open no dialog.
    QCOMPARE(titles, (QStringList{"displayed object", "displayed object", "displayed object"}));
    DockPattern::setOpenFileFunction({});
}

void UISpotPropertiesTest::colours()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* red = tour.spot();
    ORTSpot* blue = tour.spot();
    red->Color = QColor(255, 0, 0);
    blue->Color = QColor(0, 0, 255);
    d.dock.updateSelection({red, blue});
    // The spots differ in colour, so the picker starts from alpha 0 although both colours are
    // opaque.
    QCOMPARE(d.dock.ui.colorButton->picker->alphaBox->value(), 0);
    QColor accepted = d.dock.palette().color(QPalette::Inactive, QPalette::Window);
    accepted.setAlpha(128);
    // With these flags the alpha of 128 reaches both spots while each keeps its own red, green and
    // blue. The grey of the dock's background must not be stored.
    d.dock.onColorChanged(accepted, false, true);
    QCOMPARE(red->Color, QColor(255, 0, 0, 128));
    QCOMPARE(blue->Color, QColor(0, 0, 255, 128));
}

void UISpotPropertiesTest::unchangedAcceptedColourWritesNothing()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* red = tour.spot();
    ORTSpot* blue = tour.spot();
    red->Color = QColor(255, 0, 0);
    blue->Color = QColor(0, 0, 255);
    d.dock.updateSelection({red, blue});
    QSignalSpy mr(red, &ORTSpot::hasBeenModified), mb(blue, &ORTSpot::hasBeenModified);
    // toHsv gives the same red in another colour model, and QColor's == treats the two as
    // different. Neither spot may be written, not even the blue one.
    d.dock.onColorChanged(QColor(255, 0, 0).toHsv(), false, false);
    QCOMPARE(red->Color, QColor(255, 0, 0));
    QCOMPARE(blue->Color, QColor(0, 0, 255));
    QCOMPARE(mr.count() + mb.count(), 0);
}

void UISpotPropertiesTest::destinationFromThePreview()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* a = tour.spot();
    ORTSpot* b = tour.spot();
    a->setLinkPano(tour.garden, true);
    b->setLinkPano(tour.garden, true);
    d.dock.updateSelection({a, b});
    // A yaw of 200 is limited to 180 rather than wrapped to -160, and the position goes to both
    // selected spots.
    d.dock.setDestinationPosition(200, 10, 60);
    for (ORTSpot* s : {a, b})
    {
        QCOMPARE(s->Yaw, 180.0);
        QCOMPARE(s->Pitch, 10.0);
        QCOMPARE(s->Fov, 60.0);
    }
    QCOMPARE(d.dock.ui.doubleSpinBoxStartYaw->value(), 180.0);
}

void UISpotPropertiesTest::destinationFovAtLeast5()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* a = tour.spot();
    ORTSpot* b = tour.spot();
    a->setLinkPano(tour.garden, true);
    b->setLinkPano(tour.garden, true);
    a->setDestinationFov(40);
    b->setDestinationFov(50);
    d.dock.updateSelection({a, b});
    QVERIFY(greyed(d.dock.ui.doubleSpinBoxStartFov));
    // For differing values the field falls back to its minimum, 5, where yaw would show 0.
    QCOMPARE(d.dock.ui.doubleSpinBoxStartFov->value(), 5.0);
    // A typed 0 becomes the nearest value the field takes.
    d.dock.updateSelection({a});
    typeInto(d.dock.ui.doubleSpinBoxStartFov, "0");
    QCOMPARE(a->Fov, 5.0);
    // Spot b was not part of the selection when the 0 was typed, so its 50 stands.
    QCOMPARE(b->Fov, 50.0);
    d.dock.updateSelection({a, b});
    d.dock.ui.doubleSpinBoxStartFov->setValue(70);
    emit d.dock.ui.doubleSpinBoxStartFov->editingFinished();
    QCOMPARE(b->Fov, 70.0);
    // The limit holds for the preview as well: a field of view of 2 is stored as 5.
    d.dock.setDestinationPosition(0, 0, 2);
    QCOMPARE(b->Fov, 5.0);
    QCOMPARE(a->Fov, 5.0);
}

void UISpotPropertiesTest::renamedPanoramaKeepsLinks()
{
    Tour tour;
    Dock d(tour);
    ORTSpot* a = tour.spot();
    ORTSpot* b = tour.spot();
    for (ORTSpot* s : {a, b})
    {
        s->setLinkPano(tour.garden, true);
        s->setDestinationYaw(12);
        s->setZoomIn(false);
    }
    // The spots now disagree on the zoom. The rename below refreshes the list while they are
    // selected, and must neither even out this difference nor drop the links.
    b->setZoomIn(true);
    d.dock.updateSelection({a, b});
    tour.garden->setName("Rose garden");
    QCOMPARE(d.dock.ui.comboBoxPano->currentText(), QString("Rose garden"));
    for (ORTSpot* s : {a, b})
    {
        QCOMPARE(s->linkPano, tour.garden);
        QCOMPARE(s->Yaw, 12.0);
    }
    QVERIFY(!a->ZoomIn);
    QVERIFY(b->ZoomIn);
}

void UISpotPropertiesTest::handEditedValues()
{
    Tour tour;
    Dock d(tour);
    QVector<QSignalSpy*> spies;
    SpotVector spots;
    // 42 and -1 stand for positions no control offers, and are assigned directly, like the width
    // and the tooltip below, so no setter adjusts them.
    for (int position : {42, -1, 2})
    {
        ORTSpot* s = tour.spot();
        s->setUrl("page.html", ORTSpot::Html);
        s->embeddedPosition = position;
        s->embeddedWidth = 99999;
        s->Tooltip = QString(10240, QChar('<')) + "&\"";
        spots << s;
    }
    ORTSpot* linked = tour.spot();
    linked->setLinkPano(tour.garden, true);
    linked->Fov = 0;
    ORTSpot* wide = tour.spot();
    wide->setLinkPano(tour.garden, true);
    wide->Fov = 500;
    // The spies come after the values are set, so they count only what the dock does.
    for (ORTSpot* s : spots + SpotVector{linked, wide})
        spies << new QSignalSpy(s, &ORTSpot::hasBeenModified);
    // Takes the three HTML spots one by one, then together, then the two with extreme fields of
    // view. Moving on to the next selection must be as harmless as leaving a field.
    for (const SpotVector& selection : {SpotVector{spots[0]}, SpotVector{spots[1]}, SpotVector{spots[2]},
                                        spots, SpotVector{linked}, SpotVector{wide}})
    {
        d.dock.updateSelection(selection);
        leaveEveryField(d.dock);
    }
    d.dock.updateSelection({spots[0]});
    // The spin box shows 4048, the most it takes, while the spot keeps 99999.
    QCOMPARE(d.dock.ui.spinBoxEmbbededWidth->value(), 4048);
    QCOMPARE(modifications(spies), 0);
    QCOMPARE(spots[0]->embeddedPosition, 42);
    QCOMPARE(spots[0]->embeddedWidth, 99999);
    QCOMPARE(linked->Fov, 0.0);
    QCOMPARE(wide->Fov, 500.0);
    // The spies were created with new and have no parent, so the vector's contents are deleted
    // here.
    qDeleteAll(spies);
}

void UISpotPropertiesTest::helpPopUp()
{
    // No tour and no selection are needed, as the constructor already fills in the help window.
    UISpotProperties dock;
    QCOMPARE(dock.help->windowTitle(), QString("Displaying Html page into the tour"));
    QCOMPARE(dock.help->m_lbTitle->text(), QString("Embedded Html page restrictions"));
    const QString text = dock.help->m_lbHelp->text();
    QVERIFY(text.startsWith("<ul><li>Given Html path and included pictures paths must be relatives to final Flash "
                            "directory</li><li>Accepted Html tags are limited: <a href=http"));
    QVERIFY(text.endsWith(">Adobe Flash Html Text</a><li>All tags have to be closed (for example use &lt;br/&gt; "
                          "instead of &lt;br&gt;)</li></ul>"));
    toolAction(dock.ui.widgetHtmlHelpButton, "Help")->trigger();
    QVERIFY(dock.help->isVisible());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Created after the application, which Qt needs before any widget or pixmap, and kept until
    // the last test has run.
    ImageDefCache2 cache;
    UISpotPropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UISpotPropertiesTest.moc"
