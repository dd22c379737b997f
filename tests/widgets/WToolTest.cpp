/*
 * Checks tool windows that carry their own checkable action, and the help window built on them.
 * The action and the window follow each other: triggering it shows the window, and hiding or
 * closing unchecks it, except that a minimised window counts as shown. The help tests add the
 * Close button, the Escape key, the form's initial texts and the relation to the owner, whose
 * closing takes the help window along but whose disabling does not.
 */
#include "widgets/UIHelp.h"
#include "widgets/WTool.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The parent records the keys that reach it.
class KeyWatcher : public QWidget {
public:
    int keys = 0;
protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

}  // namespace

class WToolTest : public QObject {
    Q_OBJECT
private slots:
    void actionFollowsShowHideAndClose();
    void staysCheckedWhileMinimised();
    void escapeClosesOtherKeysStay();
    void closesWithItsParent();
    void titleAndIconReachTheAction();
    void helpCloseHidesAndActionShowsAgain();
    void helpFormBeforeItsOwnerSetsIt();
    void helpStaysUsableWhileItsOwnerIsDisabled();
};

void WToolTest::actionFollowsShowHideAndClose()
{
    WTool tool(nullptr, Qt::Tool);
    QVERIFY(tool.action->isCheckable());
    QVERIFY(!tool.action->isChecked());
    tool.show();
    QVERIFY(tool.action->isChecked());
    tool.hide();
    QVERIFY(!tool.action->isChecked());
    tool.action->trigger();  // shows through OnShowHide
    QVERIFY(tool.isVisible());
    QVERIFY(tool.action->isChecked());
    QSignalSpy triggered(tool.action, &QAction::triggered);
    QVERIFY(tool.close());
    QVERIFY(!tool.isVisible());
    QVERIFY(!tool.action->isChecked());
    // Closing must emit triggered(false) once, not merely clear the check mark: setChecked alone
    // emits no triggered, and code connected to that signal would miss the close.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.at(0).at(0).toBool(), false);
    tool.OnShowHide(false);  // already hidden: nothing
    QVERIFY(!tool.isVisible());
}

void WToolTest::staysCheckedWhileMinimised()
{
    WTool tool;
    tool.show();
    QVERIFY(tool.action->isChecked());
    tool.showMinimized();
    QCoreApplication::processEvents();
    QVERIFY(tool.action->isChecked());
    // The state is set again just before the event, so the hide handler sees a minimised window
    // whatever the platform made of showMinimized.
    tool.setWindowState(Qt::WindowMinimized);
    QHideEvent hide;
    QApplication::sendEvent(&tool, &hide);  // a hide while minimised keeps the check
    QVERIFY(tool.action->isChecked());
}

void WToolTest::escapeClosesOtherKeysStay()
{
    KeyWatcher parent;
    UIHelp help(&parent);
    help.show();
    QTest::keyClick(&help, Qt::Key_A);
    QVERIFY(help.isVisible());
    // Zero means that neither A nor Escape got through to the parent, although the help window
    // acts on Escape alone.
    QCOMPARE(parent.keys, 0);
    QTest::keyClick(&help, Qt::Key_Escape);
    QVERIFY(!help.isVisible());
    QVERIFY(!help.action->isChecked());
    QCOMPARE(parent.keys, 0);
    help.action->trigger();
    QVERIFY(help.isVisible());
}

void WToolTest::closesWithItsParent()
{
    QWidget parent;
    // The parent is declared first, so the help window is destroyed before it. The other way round
    // the parent would delete a child that lives on the stack.
    UIHelp help(&parent);
    parent.show();
    help.show();
    QVERIFY(help.isVisible());
    QVERIFY(parent.close());
    QVERIFY(!help.isVisible());
    QVERIFY(!help.action->isChecked());
}

void WToolTest::titleAndIconReachTheAction()
{
    WTool tool;
    tool.setWindowTitle("Project help");
    QCOMPARE(tool.action->text(), QString("Project help"));
    QPixmap red(8, 8);
    red.fill(Qt::red);
    tool.setWindowIcon(QIcon(red));
    QVERIFY(!tool.action->icon().isNull());
    // Reads a pixel from the middle, as an icon that is merely not null could still be the wrong
    // one.
    QCOMPARE(tool.action->icon().pixmap(8, 8).toImage().pixel(4, 4), qRgb(255, 0, 0));
}

void WToolTest::helpCloseHidesAndActionShowsAgain()
{
    QWidget parent;
    UIHelp help(&parent);
    QVERIFY(help.windowFlags() & Qt::Tool);
    QVERIFY(help.windowFlags() & Qt::WindowStaysOnTopHint);
    help.show();
    QPushButton* close = help.m_bbox->button(QDialogButtonBox::Close);
    QVERIFY(close);
    close->click();
    QVERIFY(!help.isVisible());
    QVERIFY(!help.action->isChecked());
    // Showing it again works because closing only hides the window and does not delete it.
    help.action->trigger();
    QVERIFY(help.isVisible());
}

void WToolTest::helpFormBeforeItsOwnerSetsIt()
{
    UIHelp help;
    QCOMPARE(help.objectName(), QString("UIHelpClass"));
    QCOMPARE(help.size(), QSize(339, 103));
    QCOMPARE(help.m_lbTitle->text(), QString("Title"));
    QCOMPARE(help.m_lbHelp->text(), QString("TextLabel"));
    // Links go through the pop-up, which reports one that cannot be opened.
    QVERIFY(!help.m_lbHelp->openExternalLinks());
    QCOMPARE(help.m_lbTitle->alignment(), Qt::AlignCenter);
    QCOMPARE(help.windowTitle(), QString("UIHelp"));
    // The title was set while the form was being built, so the action must already exist by then
    // to receive it.
    QCOMPARE(help.action->text(), QString("UIHelp"));
}

// A dock disables itself without a selection; its help window stays
// enabled, unless disabled itself.
void WToolTest::helpStaysUsableWhileItsOwnerIsDisabled()
{
    QWidget owner;
    UIHelp help(&owner);
    owner.show();
    help.show();
    QPushButton* close = help.m_bbox->button(QDialogButtonBox::Close);
    // Qt disables the children along with a widget, child windows included, so the help window has
    // to undo this for itself and its button.
    owner.setEnabled(false);
    QVERIFY(help.isEnabled());
    QVERIFY(close->isEnabled());
    // A disabled button ignores clicks, so the window closing proves that the button really works.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!help.isVisible());

    // Disabled by its own call, the help window must stay so when the owner is enabled again.
    help.setEnabled(false);
    owner.setEnabled(true);
    QVERIFY(!help.isEnabled());
    help.setEnabled(true);
    QVERIFY(help.isEnabled());
    // A full round of the owner, off and on, must leave no trace on the help window.
    owner.setEnabled(false);
    owner.setEnabled(true);
    QVERIFY(help.isEnabled());
}

QTEST_MAIN(WToolTest)
#include "WToolTest.moc"
