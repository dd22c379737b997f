/*
 * Drives the project properties dock through its widgets and checks both directions: what a
 * project's fields make the dock show, and what an edit writes back. A test builds its own dock
 * and project, hands the project over with setProject, then acts on the public ui members and
 * reads the project's fields. Two pieces of state outlive a single dock: the template folder,
 * which is set again before each test, and the open-file function of DockPattern, which a scoped
 * helper replaces and clears. The folder has to be set before a dock is built, because the
 * constructor already fills the template list.
 */
#include "PanoFixtures.h"

#include "docks/DockPattern.h"
#include "docks/UIProjectProperties.h"
#include "imagefiles/ImageDefCache2.h"
#include "widgets/UIHelp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Searches all descendants of the placeholder, so the nesting of the button inside it does not
// matter. The text must match exactly; null comes back otherwise, which callers check before
// triggering.
QAction* toolAction(QWidget* placeholder, const QString& text)
{
    for (QAction* action : placeholder->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Keeps the order of the rows, so a comparison with the result checks sorting as well as content,
// including a leading "none" row.
QStringList entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Writes a real 64 by 32 picture first, since the panorama is built from the path of that file.
// The combo box later shows the name without its extension: "alpha.jpg" appears as "alpha".
ORTPano* addPano(ORTProject& project, const QString& name)
{
    auto* pano = new ORTPano(WritePicture(name, 64, 32));
    project.addPano(pano);
    return pano;
}

// Tells a coloured picture from a grey one by comparing neighbouring channels. A gap of up to 8
// still counts as grey: (100, 108, 100) is grey, (100, 109, 100) is coloured. An image without
// pixels skips both loops and gives false.
bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qGreen(p)) > 8 || qAbs(qGreen(p) - qBlue(p)) > 8)
                return true;
        }
    return false;
}

// Sends a press without a release, so the widget has to react to the press itself. sendEvent
// delivers it before returning, which lets the caller check the result on the next line. A
// disabled QWidget drops mouse events, and the tests rely on that too.
void click(QWidget* w, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A template folder: b.html, A.html, fullscreen.html, a hidden file and a subfolder.
QString templates()
{
    const QString folder = QDir::tempPath() + "/templates-html";
    // mkpath creates the parent folder along with "sub" and succeeds when both exist, so the
    // helper can run before each test.
    QDir().mkpath(folder + "/sub");
    for (const char* name : {"b.html", "A.html", "fullscreen.html", ".hidden.html"})
    {
        QFile file(folder + "/" + name);
        // WriteOnly truncates, so a repeated run leaves the same short content rather than
        // appending to it.
        file.open(QIODevice::WriteOnly);
        file.write("<html></html>");
    }
    return folder;
}

// Stands in for the file dialog while it is in scope. The installed function captures this, so the
// object has to stay alive as long as a dock may ask for a file; the destructor clears the
// function again.
struct Seam
{
    Seam()
    {
        DockPattern::setOpenFileFunction([this](QWidget*, const QString&, const QString&, const QString&) {
            // Read at the time of the call, so a test can change the answer between two triggers.
            // Left unset, it acts as a cancelled dialog.
            return chosen;
        });
    }
    ~Seam() { DockPattern::setOpenFileFunction({}); }
    QString chosen;
};

}  // namespace

// Qt Test runs the private slots in the order of declaration. It calls init before each test and
// each data row, and takes the rows of a test from the slot with the same name plus "_data".
class UIProjectPropertiesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void newEmptyProject();
    void logoSelectAndRemove();
    void panoListPickerFollowsItsCheckBox();
    void embedCoupling_data();
    void embedCoupling();
    void firstFollowsThePanoramaList();
    void templateChoices();
    void templateList_data();
    void templateList();
    void missingTemplateKeepsItsName();
    void pickersChooseTheNearestCorner();
    void nullProjectDisablesAndKeeps();
    void handEditedValuesShowAndLeavingWritesNothing();
    void helpPopUp();
};

void UIProjectPropertiesTest::init()
{
    // The folder is static, and templateList points it elsewhere. Setting it here keeps that
    // change from reaching a later test, which counts on the rows none, A.html, b.html and
    // fullscreen.html.
    UIProjectProperties::setTemplateFolder(templates());
}

void UIProjectPropertiesTest::newEmptyProject()
{
    UIProjectProperties dock;
    QVERIFY(!dock.isEnabled());
    ORTProject project;
    dock.setProject(&project);
    QVERIFY(dock.isEnabled());
    QCOMPARE(dock.ui.comboBoxPano->count(), 0);
    QCOMPARE(project.First, nullptr);
    // A new project starts with embedded XML on and full embedding off.
    QVERIFY(dock.ui.checkBoxEmbeddedXML->isChecked());
    QVERIFY(!dock.ui.checkBoxEmbedded->isChecked());
    QVERIFY(!dock.ui.widgetLogoPosition->isEnabled());
    QVERIFY(!dock.ui.lineEditLogoLink->isEnabled());
    QVERIFY(!dock.ui.widgetPanoListPosition->isEnabled());
    // Row 0 is "none" and stands for an empty Html. The check below makes sure that showing the
    // project does not store the word itself.
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentIndex(), 0);
    QCOMPARE(project.Html, QString());
    QCOMPARE(dock.objectName(), QString("UIProjectPropertiesClass"));
    QCOMPARE(dock.windowTitle(), QString("Project Properties"));
}

void UIProjectPropertiesTest::logoSelectAndRemove()
{
    Seam seam;
    UIProjectProperties dock;
    ORTProject project;
    // The fields are filled before setProject, because the dock reads them at that moment.
    project.logoFile = "/pictures/logo.png";
    project.logoLink = "http://example.org";
    project.logoPosition = WPosition::LeftTop;
    dock.setProject(&project);
    QVERIFY(dock.ui.widgetLogoPosition->isEnabled());
    QVERIFY(dock.ui.lineEditLogoLink->isEnabled());
    QCOMPARE(dock.ui.lineEditLogo->text(), QString("/pictures/logo.png"));
    // Created after setProject, so the count covers the edits below and not the filling of the
    // widgets.
    QSignalSpy modified(&project, &ORTProject::hasBeenModified);

    QAction* select = toolAction(dock.ui.widgetLogoButton, "Select");
    QAction* remove = toolAction(dock.ui.widgetLogoButton, "Remove");
    QVERIFY(select && remove);
    select->trigger();  // cancelled
    QCOMPARE(project.logoFile, QString("/pictures/logo.png"));
    QCOMPARE(modified.count(), 0);

    remove->trigger();
    QCOMPARE(dock.ui.lineEditLogo->text(), QString());
    QCOMPARE(project.logoFile, QString());
    QVERIFY(!dock.ui.widgetLogoPosition->isEnabled());
    QVERIFY(!dock.ui.lineEditLogoLink->isEnabled());
    // Removing the logo disables its link and position but keeps their values, so they apply again
    // once another logo is chosen.
    QCOMPARE(project.logoLink, QString("http://example.org"));
    // logoPosition is a plain int, and QCOMPARE wants the same type on both sides, hence the
    // conversion.
    QCOMPARE(project.logoPosition, int(WPosition::LeftTop));

    seam.chosen = "/elsewhere/brand.png";
    select->trigger();
    QCOMPARE(project.logoFile, seam.chosen);
    QVERIFY(dock.ui.lineEditLogoLink->isEnabled());
}

void UIProjectPropertiesTest::panoListPickerFollowsItsCheckBox()
{
    UIProjectProperties dock;
    ORTProject project;
    project.panoListPosition = WPosition::LeftBottom;
    dock.setProject(&project);
    WPosition* picker = dock.ui.widgetPanoListPosition;
    QVERIFY(!picker->isEnabled());
    QVERIFY(!hasColour(picker->grab().toImage()));
    // The point lies in the right top part of the picker, so an accepted press would turn
    // LeftBottom into RightTop. The value must stay, since the picker is disabled while the list
    // is off.
    click(picker, QPoint(33, 7));
    QCOMPARE(project.panoListPosition, int(WPosition::LeftBottom));

    dock.ui.checkBoxPanoList->setChecked(true);
    QVERIFY(project.PanoList);
    QVERIFY(picker->isEnabled());
    QVERIFY(hasColour(picker->grab().toImage()));
    // The same press as before, now on an enabled picker, shows that the check box alone made the
    // difference.
    click(picker, QPoint(33, 7));
    QCOMPARE(project.panoListPosition, int(WPosition::RightTop));
}

// The rows pin down a one-way dependency: full embedding needs embedded XML. Checking "all"
// therefore turns XML on and unchecking XML turns "all" off, while unchecking "all" or checking
// XML leaves the other box alone. No row ends with "all" on and XML off.
void UIProjectPropertiesTest::embedCoupling_data()
{
    QTest::addColumn<bool>("embed");
    QTest::addColumn<bool>("embedXml");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("embedAfter");
    QTest::addColumn<bool>("embedXmlAfter");
    QTest::newRow("uncheck XML with both on") << true << true << "uncheck xml" << false << false;
    QTest::newRow("check all with both off") << false << false << "check all" << true << true;
    QTest::newRow("uncheck all keeps XML") << true << true << "uncheck all" << false << true;
    QTest::newRow("check XML alone") << false << false << "check xml" << false << true;
}

void UIProjectPropertiesTest::embedCoupling()
{
    QFETCH(bool, embed);
    QFETCH(bool, embedXml);
    QFETCH(QString, action);
    QFETCH(bool, embedAfter);
    QFETCH(bool, embedXmlAfter);
    UIProjectProperties dock;
    ORTProject project;
    project.Embed = embed;
    project.EmbedXml = embedXml;
    dock.setProject(&project);
    QCOMPARE(dock.ui.checkBoxEmbedded->isChecked(), embed);
    QCOMPARE(dock.ui.checkBoxEmbeddedXML->isChecked(), embedXml);
    QCheckBox* box = action.endsWith("xml") ? dock.ui.checkBoxEmbeddedXML : dock.ui.checkBoxEmbedded;
    // "uncheck xml" does not start with "check", so the one test yields both the new state and,
    // with the suffix above, the box it goes to.
    box->setChecked(action.startsWith("check"));
    QCOMPARE(project.Embed, embedAfter);
    QCOMPARE(project.EmbedXml, embedXmlAfter);
    QCOMPARE(dock.ui.checkBoxEmbedded->isChecked(), embedAfter);
    QCOMPARE(dock.ui.checkBoxEmbeddedXML->isChecked(), embedXmlAfter);
}

void UIProjectPropertiesTest::firstFollowsThePanoramaList()
{
    UIProjectProperties dock;
    ORTProject project;
    // The test makes this connection itself; through it the dock hears of panoramas added, renamed
    // or deleted.
    QObject::connect(&project, &ORTProject::panoListChanged, &dock, &UIProjectProperties::updatePanoList);
    dock.setProject(&project);
    ORTPano* a = addPano(project, "alpha.jpg");
    QCOMPARE(project.First, a);  // the first added
    ORTPano* b = addPano(project, "beta.jpg");
    ORTPano* c = addPano(project, "gamma.jpg");
    QCOMPARE(entries(dock.ui.comboBoxPano), (QStringList{"alpha", "beta", "gamma"}));
    dock.ui.comboBoxPano->setCurrentIndex(2);
    QCOMPARE(project.First, c);
    // Renaming alters the text of the row but not the choice: First still points at the same
    // panorama.
    c->setName("Gallery");
    QCOMPARE(entries(dock.ui.comboBoxPano), (QStringList{"alpha", "beta", "Gallery"}));
    QCOMPARE(project.First, c);
    // Deleting the current First falls back to the first panorama left: gamma gives way to alpha,
    // then alpha to beta, and the last deletion leaves null.
    project.deletePano(c);
    QCOMPARE(project.First, a);
    QCOMPARE(dock.ui.comboBoxPano->currentText(), QString("alpha"));
    project.deletePano(a);
    QCOMPARE(project.First, b);
    project.deletePano(b);
    QCOMPARE(project.First, nullptr);
    QCOMPARE(dock.ui.comboBoxPano->count(), 0);

    // A project whose First is not among its panoramas gets its first one.
    ORTProject other;
    ORTPano* d = addPano(other, "delta.jpg");
    addPano(other, "epsilon.jpg");
    // Cleared by hand after both additions, so it is setProject that has to choose delta and write
    // it into the project.
    other.First = nullptr;
    dock.setProject(&other);
    QCOMPARE(other.First, d);
}

void UIProjectPropertiesTest::templateChoices()
{
    UIProjectProperties dock;
    ORTProject project;
    project.Html = "b.html";
    dock.setProject(&project);
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentText(), QString("b.html"));
    dock.ui.comboBoxHtmlTemplate->setCurrentIndex(0);
    QCOMPARE(project.Html, QString());
    // Row 3 is fullscreen.html, after none, A.html and b.html.
    dock.ui.comboBoxHtmlTemplate->setCurrentIndex(3);
    QCOMPARE(project.Html, QString("fullscreen.html"));
}

void UIProjectPropertiesTest::templateList_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("shown");
    // An empty folder column keeps the folder set by init. Its hidden file and its subfolder must
    // not appear among the rows.
    QTest::newRow("files by name, case ignored") << QString() << QStringList{"none", "A.html", "b.html",
                                                                           "fullscreen.html"};
    QTest::newRow("missing folder") << QDir::tempPath() + "/no-such-folder" << QStringList{"none"};
    QDir().mkpath(QDir::tempPath() + "/empty-templates");
    QTest::newRow("empty folder") << QDir::tempPath() + "/empty-templates" << QStringList{"none"};
}

void UIProjectPropertiesTest::templateList()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, shown);
    // Has to come before the dock is built, as the list is checked without any setProject.
    if (!folder.isEmpty())
        UIProjectProperties::setTemplateFolder(folder);
    UIProjectProperties dock;
    QCOMPARE(entries(dock.ui.comboBoxHtmlTemplate), shown);
}

void UIProjectPropertiesTest::missingTemplateKeepsItsName()
{
    UIProjectProperties dock;
    ORTProject previous;
    previous.Html = "fullscreen.html";
    // A project with a listed template goes first, to check that the switch to the next one does
    // not write the new choice into it.
    dock.setProject(&previous);
    ORTProject project;
    project.Html = "custom.html";
    dock.setProject(&project);
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentText(), QString("custom.html"));
    // Index 4 is the extra row for a name that the folder lacks, placed after "none" and the three
    // files. Its tooltip sets it apart from them.
    QVERIFY(!dock.ui.comboBoxHtmlTemplate->itemData(4, Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(project.Html, QString("custom.html"));
    QCOMPARE(previous.Html, QString("fullscreen.html"));
    dock.ui.comboBoxHtmlTemplate->setCurrentIndex(0);
    QCOMPARE(project.Html, QString());

    ORTProject next;
    dock.setProject(&next);
    // The extra row belongs to one project; it is gone at the next, even though "none" was chosen
    // in between.
    QCOMPARE(entries(dock.ui.comboBoxHtmlTemplate), (QStringList{"none", "A.html", "b.html", "fullscreen.html"}));
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentIndex(), 0);
    QCOMPARE(next.Html, QString());

    // Shown while current, the extra entry also goes at the next project.
    ORTProject again;
    again.Html = "custom.html";
    dock.setProject(&again);
    ORTProject last;
    last.Html = "fullscreen.html";
    dock.setProject(&last);
    QCOMPARE(entries(dock.ui.comboBoxHtmlTemplate).size(), 4);
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentText(), QString("fullscreen.html"));
    QCOMPARE(last.Html, QString("fullscreen.html"));
    QCOMPARE(again.Html, QString("custom.html"));
}

void UIProjectPropertiesTest::pickersChooseTheNearestCorner()
{
    UIProjectProperties dock;
    ORTProject project;
    project.logoFile = "/pictures/logo.png";
    dock.setProject(&project);
    WPosition* picker = dock.ui.widgetLogoPosition;
    QCOMPARE(picker->size(), QSize(40, 26));
    QCOMPARE(picker->anchors().keys(), (QList<WPosition::Position>{WPosition::RightTop, WPosition::LeftTop,
                                                                   WPosition::RightBottom, WPosition::LeftBottom}));
    // The picker is 40 by 26, so (19, 12) lies just left of and above the middle, which makes the
    // left top corner the nearest.
    click(picker, QPoint(19, 12));  // the centre region: nearest corner, not a centre anchor
    QCOMPARE(project.logoPosition, int(WPosition::LeftTop));
    // The last pixel at the right and bottom, still inside the widget.
    click(picker, QPoint(39, 25));
    QCOMPARE(project.logoPosition, int(WPosition::RightBottom));
}

void UIProjectPropertiesTest::nullProjectDisablesAndKeeps()
{
    UIProjectProperties dock;
    ORTProject project;
    project.logoFile = "/pictures/logo.png";
    project.Navigation = true;
    dock.setProject(&project);
    // A null project disables the dock and clears its pointer, but the widgets go on showing the
    // previous values.
    dock.setProject(nullptr);
    QVERIFY(!dock.isEnabled());
    QCOMPARE(dock.project, nullptr);
    QCOMPARE(dock.ui.lineEditLogo->text(), QString("/pictures/logo.png"));
    QVERIFY(dock.ui.checkBoxNavigation->isChecked());
}

void UIProjectPropertiesTest::handEditedValuesShowAndLeavingWritesNothing()
{
    UIProjectProperties dock;
    ORTProject project;
    project.logoFile = "/pictures/logo.png";
    // Both positions are outside the four corners, and are assigned directly. The dock must show
    // them as no choice and leave the stored numbers alone.
    project.logoPosition = 9;
    project.panoListPosition = 7;
    // With the list on and a logo set, both pickers are enabled, so a missing mark below cannot
    // come from a disabled picker.
    project.PanoList = true;
    project.Html = "../x";
    project.logoLink = QString(10240, QChar('<')) + "&\"";
    dock.setProject(&project);
    QVERIFY(!hasColour(QImage()));  // keeps the helper honest on nothing
    for (WPosition* picker : {dock.ui.widgetLogoPosition, dock.ui.widgetPanoListPosition})
    {
        const QImage image = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool filled = false;
        // A pixel counts as filled when its green exceeds its red by more than 60. One such pixel
        // would mean that a corner is drawn as chosen.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                filled |= qGreen(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 60;
        QVERIFY(!filled);
    }
    QCOMPARE(dock.ui.comboBoxHtmlTemplate->currentText(), QString("../x"));
    QSignalSpy modified(&project, &ORTProject::hasBeenModified);
    // Emitting the signal by hand imitates leaving a field without typing, which must not count as
    // a modification.
    emit dock.ui.lineEditLogo->editingFinished();
    emit dock.ui.lineEditLogoLink->editingFinished();
    QCOMPARE(modified.count(), 0);
    QCOMPARE(project.logoPosition, 9);
    QCOMPARE(project.panoListPosition, 7);
    QCOMPARE(project.Html, QString("../x"));
    // 10240 characters plus the ampersand and the quote make 10242, so nothing was cut or escaped.
    QCOMPARE(project.logoLink.size(), 10242);
    project.logoPosition = 0;
    // Passing the same project again must read its fields anew; position 0 then shows as
    // NoPosition.
    dock.setProject(&project);
    QCOMPARE(dock.ui.widgetLogoPosition->currentPosition(), WPosition::NoPosition);
}

void UIProjectPropertiesTest::helpPopUp()
{
    UIProjectProperties dock;
    QVERIFY(dock.help);
    QCOMPARE(dock.help->windowTitle(), QString("Export"));
    QCOMPARE(dock.help->m_lbTitle->text(), QString("Executing Flash in local"));
    const QString text = dock.help->m_lbHelp->text();
    QVERIFY(text.startsWith("You have to set a trusted folder to execute your flash in local.<br><a href=http"));
    QVERIFY(text.contains(">How to set a trusted folder</a> or <a href=http"));
    QVERIFY(text.endsWith(">Adobe Flash Player Global Security Settings</a>"));
    QAction* help = toolAction(dock.ui.widgetExportHelpButton, "Help");
    QVERIFY(help);
    help->trigger();
    // The check runs right after the trigger, so the window has to open without blocking the
    // caller.
    QVERIFY(dock.help->isVisible());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Lives from before the first test until after the last. As locals go in reverse order, it is
    // destroyed before the application.
    ImageDefCache2 cache;
    UIProjectPropertiesTest test;
    // qExec returns the number of failed tests, so the process exits with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "UIProjectPropertiesTest.moc"
