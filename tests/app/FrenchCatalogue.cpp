// The French catalogue, complete and in use: runs main's function under
// fr_FR.UTF-8, so the translators are those the program installs, then
// - checks app/translations/fr.ts: every entry translated (none unfinished or
//   vanished), placeholders, accelerators and markup kept, and a French text
//   differing from the English one but for a short list of words both
//   languages share;
// - refreshes a copy of the catalogue with scripts/update-translations.sh and
//   finds no text the committed catalogue lacks (a tr() added without running
//   the script);
// - walks every widget and action of the program (window, menus, tool bars,
//   docks, editors, their menus and help windows) and finds no English text;
// - makes the export, the project file and the image code fail and finds
//   their messages in French;
// - finds the splash's tag line, drawn over its picture, drawn in French.
// English is told by words: those of the catalogue's English texts (plus
// common ones) that no French text uses.
#include "app/OrbistoSplash.h"
#include "app/OrbistoTour.h"
#include "app/QApplicationORT.h"
#include "app/RunApplication.h"

#include "core/ZException.h"
#include "export/THExportFlash.h"
#include "model/PanoProbe.h"
#include "model/ProjectFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    QString context;
    QString source;
    QString translation;
    QString type;  // unfinished, vanished, obsolete or empty
};

QList<Entry> ReadCatalogue(const QString& path, QString* error)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            entry = Entry{context, QString(), QString(), QString()};
        else if (xml.name() == QLatin1String("source"))
            entry.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value("type").toString();
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = path + ": " + xml.errorString();
    return entries;
}

QString CataloguePath()
{
    return QStringLiteral(ORT_SOURCE_DIR "/app/translations/fr.ts");
}

// Texts kept as they are in French: names, shortcuts, a file name and words
// both languages share.
const QSet<QString>& SameInFrench()
{
    static const QSet<QString> same = {"Orbisto Tour", "Ctrl+S", "Ctrl+O", "Ctrl+Shift+S", "F1", "ISO", "Flash",
                                       "Help/index.html", "Horizontal", "Vertical", "Min", "Max", "Logo", "Position",
                                       "Panorama", "URL", "HTML"};
    return same;
}

// Names shown as they are, removed before the words are looked at.
const QStringList& ProperNames()
{
    static const QStringList names = {"Orbisto Tour", "OrbistoTour", "Adobe Flash Player", "KRPano", "Zarvo",
                                      "Klaus Reinfeld", "Flash", "GFL", "Lock"};
    return names;
}

QStringList Words(QString text)
{
    text.remove(QRegularExpression("<[^>]*>"));                 // markup
    text.remove(QRegularExpression("&[a-zA-Z]+;|&#[0-9]+;"));  // entities
    text.remove(QRegularExpression("\\b[a-z]+://\\S*"));        // addresses
    for (const QString& name : ProperNames())
        text.remove(name);
    text.remove('&');  // accelerators
    QStringList words;
    for (const QString& w : text.split(QRegularExpression("[^\\p{L}]+"), Qt::SkipEmptyParts))
        if (w.size() > 1)
            words << w.toLower();
    return words;
}

// Words of the English texts that no French text uses.
QSet<QString> EnglishWords(const QList<Entry>& entries)
{
    QSet<QString> english = {"the", "and", "of", "to", "with", "from", "for", "is", "are", "be", "this", "that",
                             "not", "no", "can", "cannot", "select", "set", "add", "remove", "show", "hide",
                             "open", "save", "close", "file", "new", "edit", "view", "help", "error", "warning",
                             "delete", "reset", "cancel", "yes", "picture", "pictures", "project", "hotspot",
                             "editor", "properties", "size", "width", "height", "name", "link", "display"};
    QSet<QString> french;
    for (const Entry& e : entries) {
        for (const QString& w : Words(e.source))
            english.insert(w);
        for (const QString& w : Words(e.translation))
            french.insert(w);
    }
    for (const QString& same : SameInFrench())
        for (const QString& w : Words(same))
            french.insert(w);
    return english - french;
}

QStringList Placeholders(const QString& text)
{
    QStringList found;
    auto it = QRegularExpression("%[0-9n]").globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    std::sort(found.begin(), found.end());
    return found;
}

int Accelerators(const QString& text)
{
    return text.count(QRegularExpression("&(?![a-zA-Z]+;|#[0-9]+;)"));
}

QStringList Markup(const QString& text)
{
    QStringList tags;
    auto it = QRegularExpression("<[^>]*>").globalMatch(text);
    while (it.hasNext())
        tags << it.next().captured();
    return tags;
}

QApplicationORT* OrtApp()
{
    return static_cast<QApplicationORT*>(QCoreApplication::instance());
}

// Every text a widget or action shows, with where it was found.
struct Shown
{
    QString where;
    QString text;
};

void AddAction(QList<Shown>& shown, const QString& where, QAction* a)
{
    const QString name = where + " action '" + a->text() + "'";
    shown << Shown{name, a->text()} << Shown{name + " tool tip", a->toolTip()}
          << Shown{name + " status tip", a->statusTip()} << Shown{name + " what's this", a->whatsThis()};
    if (QMenu* menu = a->menu())
        shown << Shown{name + " menu", menu->title()};
}

QList<Shown> ShownTexts()
{
    QList<Shown> shown;
    for (QWidget* w : QApplication::allWidgets()) {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + " '" + w->objectName() + "'";
        shown << Shown{where + " title", w->windowTitle()} << Shown{where + " tool tip", w->toolTip()}
              << Shown{where + " what's this", w->whatsThis()} << Shown{where + " status tip", w->statusTip()};
        for (QAction* a : w->actions())
            AddAction(shown, where, a);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            shown << Shown{where, b->text()};
        if (auto* l = qobject_cast<QLabel*>(w))
            shown << Shown{where, l->text()};
        if (auto* g = qobject_cast<QGroupBox*>(w))
            shown << Shown{where, g->title()};
        if (auto* m = qobject_cast<QMenu*>(w))
            shown << Shown{where, m->title()};
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                shown << Shown{where + " item", c->itemText(i)}
                      << Shown{where + " item tool tip", c->itemData(i, Qt::ToolTipRole).toString()};
        if (auto* s = qobject_cast<QSpinBox*>(w))
            shown << Shown{where, s->prefix()} << Shown{where, s->suffix()} << Shown{where, s->specialValueText()};
        if (auto* s = qobject_cast<QDoubleSpinBox*>(w))
            shown << Shown{where, s->prefix()} << Shown{where, s->suffix()} << Shown{where, s->specialValueText()};
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                shown << Shown{where + " tab", t->tabText(i)} << Shown{where + " tab tool tip", t->tabToolTip(i)};
    }
    return shown;
}

// The texts that read as English, each with where it was found.
QStringList English(const QList<Shown>& shown, const QList<Entry>& entries)
{
    QSet<QString> untranslated;  // English texts that have a different French one
    for (const Entry& e : entries)
        if (e.translation != e.source)
            untranslated.insert(e.source);
    const QSet<QString> english = EnglishWords(entries);
    QStringList found;
    for (const Shown& s : shown) {
        if (s.text.trimmed().isEmpty())
            continue;
        QStringList words;
        for (const QString& w : Words(s.text))
            if (english.contains(w))
                words << w;
        if (untranslated.contains(s.text) || !words.isEmpty())
            found << s.where + ": \"" + s.text + "\" (" + words.join(' ') + ")";
    }
    found.removeDuplicates();
    return found;
}

}  // namespace

class FrenchCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyEntryIsTranslated();
    void theCatalogueHoldsEveryText();
    void theProgramShowsNoEnglish();
    void failureMessagesAreFrench();
    void theSplashTagLineIsFrench();

private:
    QList<Entry> entries;
};

void FrenchCatalogue::initTestCase()
{
    QCOMPARE(QLocale::system().name(), QString("fr_FR"));
    QString error;
    entries = ReadCatalogue(CataloguePath(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(entries.size() > 100);
}

void FrenchCatalogue::everyEntryIsTranslated()
{
    QStringList faults;
    for (const Entry& e : entries) {
        const QString name = e.context + " \"" + e.source + "\"";
        if (!e.type.isEmpty())
            faults << name + " is " + e.type;
        else if (e.translation.trimmed().isEmpty())
            faults << name + " has no translation";
        else if (e.translation == e.source && !SameInFrench().contains(e.source))
            faults << name + " is the English text";
        if (Placeholders(e.translation) != Placeholders(e.source))
            faults << name + " changes its placeholders";
        if (Accelerators(e.translation) != Accelerators(e.source))
            faults << name + " changes its accelerators";
        if (Markup(e.translation) != Markup(e.source))
            faults << name + " changes its markup";
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // The catalogue the program loaded is this one.
    QCOMPARE(QCoreApplication::translate("OrbistoTourClass", "Open Project"), QString("Ouvrir un projet"));
}

void FrenchCatalogue::theCatalogueHoldsEveryText()
{
    const QString refreshed = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath("fr-refreshed.ts");
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start("bash", {ORT_SOURCE_DIR "/scripts/update-translations.sh", "--to", refreshed});
    QVERIFY(update.waitForFinished(-1));  // the test's own time limit ends a hang
    const QString output = QString::fromLocal8Bit(update.readAll());
    QVERIFY2(update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0, qPrintable(output));
    // lupdate names what it could not place (a tr() without context, a class without Q_OBJECT).
    QVERIFY2(!output.contains("cannot be called without context") && !output.contains("lacks Q_OBJECT") &&
                 !output.contains("unknown namespace/class"),
             qPrintable(output));

    QString error;
    const QList<Entry> fresh = ReadCatalogue(refreshed, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> committed;
    for (const Entry& e : entries)
        committed.insert(e.context + '\n' + e.source);
    QStringList missing;
    for (const Entry& e : fresh)
        if (!committed.contains(e.context + '\n' + e.source) || !e.type.isEmpty())
            missing << e.context + " \"" + e.source + "\"" + (e.type.isEmpty() ? "" : " " + e.type);
    QVERIFY2(missing.isEmpty(), qPrintable("run scripts/update-translations.sh and translate:\n" + missing.join('\n')));
    QCOMPARE(fresh.size(), entries.size());
}

void FrenchCatalogue::theProgramShowsNoEnglish()
{
    OrbistoTour* window = OrtApp()->mainWindow;
    QVERIFY(window);
    // The Save Project button's drop-down menu and the docks' help windows are built already.
    QVERIFY(window->findChildren<QDockWidget*>().size() >= 5);
    const QList<Shown> shown = ShownTexts();
    QVERIFY(shown.size() > 200);
    const QStringList english = English(shown, entries);
    QVERIFY2(english.isEmpty(), qPrintable(english.join('\n')));
    // The walk saw the texts of the menus, docks and editors.
    QStringList texts;
    for (const Shown& s : shown)
        texts << s.text;
    for (const char* french :
         {"Fichier", "Enregistrer le projet sous", "Propriétés du panorama", "Propriétés du projet",
          "Propriétés du point chaud", "Éditeur de points chauds", "Éditeur 3D", "Plein écran",
          "définir comme champ minimal", "Ajouter un polygone"})
        QVERIFY2(texts.contains(QString::fromUtf8(french)), french);
}

void FrenchCatalogue::failureMessagesAreFrench()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList messages;
    // The export beside a file where its folder should be.
    const QString blocked = dir.filePath("blocked");
    {
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    OrbistoTour* window = OrtApp()->mainWindow;
    window->exportJob.outputPath = blocked + "/tour.swf";
    window->exportJob.project = window->project;
    window->exportJob.run();
    const QString exportError = window->errorText;
    window->errorText.clear();
    QVERIFY2(exportError.startsWith("Impossible de "), qPrintable(exportError));
    messages << exportError;

    QDomDocument document;
    QString readError;
    QVERIFY(!ProjectFile::readDocument(dir.filePath("missing.ort"), &document, &readError));
    messages << readError;
    for (const PanoProbe::Refusal refusal : {PanoProbe::Refusal{1, false}, PanoProbe::Refusal{0, true}}) {
        try {
            PanoProbe::throwNotAPicture(dir.filePath("picture.jpg"), 1, refusal);
        } catch (const ZException& e) {
            messages << QString::fromUtf8(e.what());
        }
    }
    try {
        ZTHROW(kNotEnoughMemory);
    } catch (const ZException& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("Mémoire insuffisante"));
    }
    try {
        ThrowIfFileNotFound(dir.filePath("gone.png").toStdString(), "");
    } catch (const ZException& e) {
        messages << QString::fromUtf8(e.what());
    }
    QCOMPARE(messages.size(), 5);

    QList<Shown> shown;
    for (QString m : messages) {
        m.remove(QRegularExpression("\\S*/\\S*"));  // file names
        shown << Shown{"message", m};
    }
    const QStringList english = English(shown, entries);
    QVERIFY2(english.isEmpty(), qPrintable(english.join('\n')));
}

// The splash (and About) shows its tag line under the product name in the
// user's language: drawn in French, it is not the English one.
void FrenchCatalogue::theSplashTagLineIsFrench()
{
    OrbistoSplash* splash = OrtApp()->mainWindow->splash;
    QVERIFY(splash);
    const QRect tagLine(20, 100, 460, 30);
    const QImage french = splash->grab().toImage().copy(tagLine);
    const QList<QTranslator*> translators = OrtApp()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(!translators.isEmpty());
    for (QTranslator* t : translators)
        QCoreApplication::removeTranslator(t);
    const QImage english = splash->grab().toImage().copy(tagLine);
    for (QTranslator* t : translators)
        QCoreApplication::installTranslator(t);
    int white = 0;
    for (int y = 0; y < english.height(); ++y)
        for (int x = 0; x < english.width(); ++x)
            white += qGray(english.pixel(x, y)) > 200;
    QVERIFY2(white > 50, "no tag line");
    QVERIFY(french != english);
}

namespace {

int failures = -1;

void PostChecks()
{
    QTimer::singleShot(0, [] {
        FrenchCatalogue checks;
        failures = QTest::qExec(&checks, QStringList{QCoreApplication::applicationFilePath()});
        QCoreApplication::exit(failures);
    });
}
Q_COREAPP_STARTUP_FUNCTION(PostChecks)

}  // namespace

int main(int argc, char** argv)
{
    // The locale comes from the environment, read once by Qt at start-up.
    qputenv("LC_ALL", "fr_FR.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    Q_INIT_RESOURCE(OrbistoTour);
    Q_INIT_RESOURCE(krpano);
    const int result = runApplication(argc, argv);
    return failures == 0 && result == 0 ? 0 : 1;
}

#include "FrenchCatalogue.moc"
