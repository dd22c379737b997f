// The tour being built: the ordered panoramas and the project-wide options of
// the exported tour. Owns its panoramas; turns their changes into its own
// hasBeenModified() and panoListChanged(PanoVector).
//
// Lives on the GUI thread. The add-pictures job calls addPano on its own
// thread while the main window is disabled; the signals then reach GUI-thread
// receivers queued, each with its own copy of the list. No lock of its own.
#pragma once

#include "model/ORTPano.h"
#include "model/ORTSpot.h"
#include "model/ScreenAnchor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ProjectXmlWriter;
class QDir;
class QDomElement;
class QThread;

// Lists that do not own their elements, carried by signals between the
// model, the board and the docks.
using PanoVector = QVector<ORTPano*>;
using SpotVector = QVector<ORTSpot*>;

// Registers PanoVector and SpotVector with the meta-type system under exactly
// these names, so that queued and string-based connections carry them. Call
// once at start-up, before any job can run.
void registerModelMetaTypes();

class ORTProject : public QObject
{
    Q_OBJECT

public:
    ORTProject();
    // Project file: builds the project from a "Project" element (a null one
    // gives an empty project); the file path is not set. A panorama whose
    // picture or nadir can't be opened is left out and its message added to
    // skipped when one is given (links to it end unlinked, "First" naming it
    // falls back to the first panorama); without a list it throws ZException
    // and nothing of the project survives. Each panorama's index is its
    // number in the file, which the board positions follow. step, when
    // given, is told after each "Pano" element with the number read so far;
    // its false stops the reading, and the constructor throws ReadStopped
    // with nothing of the project left.
    using ReadStep = std::function<bool(int read)>;
    struct ReadStopped
    {
    };
    ORTProject(const QDir& projectFolder, const QDomElement& projectElement, QStringList* skipped = nullptr,
               const ReadStep& step = ReadStep());
    // Cuts every connection of the project, its panoramas and hotspots first,
    // so their deletion reaches no receiver; then deletes the panoramas.
    ~ORTProject() override;

    // Option setters: store without comparing and emit hasBeenModified().
    void setHtml(const QString& file);
    void setFirst(ORTPano* pano);
    void setNavigation(bool value);
    void setFullScreenButton(bool value);
    void setAutoRotation(bool value);
    void setPanoList(bool value);
    void setPanoListPosition(int position);
    void setEmbed(bool value);
    void setEmbedXml(bool value);
    void setLogoFile(const QString& file);
    void setLogoLink(const QString& link);
    void setLogoPosition(int position);

    // Numbers the panoramas (index) and writes the "Project" element.
    void save(const QDir& projectFolder, ProjectXmlWriter& writer);

    // Emits hasBeenModified(), also right after a save.
    void setFileName(const QString& file);
    // Silent: the export's last output, not part of the project file.
    void setExportFile(const QString& file);

    // Takes ownership and relays the panorama's signals.
    void addPano(ORTPano* pano);
    // Deletes the panorama when listed and drops every hotspot link to it;
    // First moves to the first panorama left (null when none).
    void deletePano(ORTPano* pano);
    // Neighbours in list order, wrapping; a panorama not in the list counts
    // as standing before the first; null for an empty list.
    ORTPano* previousPano(ORTPano* pano) const;
    ORTPano* nextPano(ORTPano* pano) const;

    // Moves the project, then each panorama with its hotspots.
    void moveToThread(QThread* thread);
    void disconnectAll();

public slots:
    // Emits panoListChanged with a copy of the list.
    void updatePanoList();

signals:
    void panoListChanged(PanoVector panos);
    void hasBeenModified();

public:
    PanoVector panos;                   // owned, in tour order
    QString fileName;                   // project file; empty until saved or opened
    QString exportFile;                 // last tour SWF chosen; not saved
    QString Html;                       // HTML page template; empty: no page
    ORTPano* First = nullptr;           // the panorama the tour starts with
    bool Navigation = false;
    bool FullScreenButton = false;
    bool AutoRotation = false;
    bool PanoList = false;
    int panoListPosition = ScreenAnchor::RightTop;
    bool Embed = false;                 // data files inside the tour's SWF
    bool EmbedXml = true;               // XML documents inside the tour's SWF
    QString logoFile;                   // empty: no logo
    QString logoLink;
    int logoPosition = ScreenAnchor::RightBottom;
};
