// Runs main's function under the locale named by ORT_TEST_LOCALE: a French
// locale loads the program's and Qt's catalogues, any other leaves both
// translators empty and the texts in English.
#include "app/OrbistoTour.h"
#include "app/QApplicationORT.h"
#include "app/RunApplication.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// The cast is unchecked and relies on the running application object being a QApplicationORT.
QApplicationORT* ortApp()
{
    return static_cast<QApplicationORT*>(QCoreApplication::instance());
}

}  // namespace

class AppLocale : public QObject {
    Q_OBJECT
private slots:
    void translatorsFollowTheLocale();
};

void AppLocale::translatorsFollowTheLocale()
{
    const QString locale = QLocale::system().name();
    // Expected texts exist for these two locales alone; any other environment fails here with its
    // name.
    QVERIFY2(locale == "fr_FR" || locale == "de_DE", qPrintable("locale " + locale));
    const bool french = locale == "fr_FR";
    // Limiting the search to direct children keeps translators owned by deeper objects out of the
    // count.
    const QList<QTranslator*> translators = ortApp()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(translators.size(), 2);
    for (QTranslator* t : translators)
        QCOMPARE(t->isEmpty(), !french);

    // The box is never shown. Its standard buttons take their texts from Qt's catalogue, whereas
    // the menu action below is translated by the program's own.
    QMessageBox box(QMessageBox::Question, "Warning", "Do you want to save changes to the project?",
                    QMessageBox::Yes | QMessageBox::No, ortApp()->mainWindow);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString(french ? "&Oui" : "&Yes"));
    QPushButton* cancel = ortApp()->mainWindow->progressDialog.findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QString(french ? "Annuler" : "Cancel"));
    QCOMPARE(ortApp()->mainWindow->ui.actionOpen_Project->text(),
             QString(french ? "Ouvrir un projet" : "Open Project"));
}

namespace {

// Stays -1 if the checks never run, so main cannot report success by accident.
int failures = -1;

void postChecks()
{
    // Start-up functions run while the application object is being constructed, before the window
    // exists. The zero timer delays the checks until the event loop runs.
    QTimer::singleShot(0, [] {
        AppLocale checks;
        failures = QTest::qExec(&checks, QStringList{QCoreApplication::applicationFilePath()});
        QCoreApplication::exit(failures);
    });
}
Q_COREAPP_STARTUP_FUNCTION(postChecks)

}  // namespace

int main(int argc, char** argv)
{
    // The locale comes from the environment, read once by Qt at start-up.
    const QByteArray locale = qgetenv("ORT_TEST_LOCALE");
    // Both variables must be set before the application object is created; LC_ALL overrides the
    // other locale variables.
    if (!locale.isEmpty()) {
        qputenv("LC_ALL", locale);
        qputenv("LANG", locale);
    }
    Q_INIT_RESOURCE(OrbistoTour);
    const int result = runApplication(argc, argv);
    return failures == 0 && result == 0 ? 0 : 1;
}

#include "AppLocale.moc"
