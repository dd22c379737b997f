/*
 * Keeps the tour's ordered panoramas and its options, and turns changes to either into signals.
 * The option setters store, then announce; addPano also wires the panorama's signals to the
 * project, so one connection to the project hears edits made further down. Deletion walks the
 * whole list, since other panoramas may hold links to the one going.
 */
#include "model/ORTProject.h"

#include <QMetaType>
#include <QThread>

void registerModelMetaTypes()
{
    qRegisterMetaType<PanoVector>("PanoVector");
    qRegisterMetaType<SpotVector>("SpotVector");
}

ORTProject::ORTProject() = default;

ORTProject::~ORTProject()
{
    disconnectAll();
    for (ORTPano* pano : panos)
        delete pano;
    panos.clear();
}

void ORTProject::setHtml(const QString& file)
{
    Html = file;
    emit hasBeenModified();
}

void ORTProject::setFirst(ORTPano* pano)
{
    First = pano;
    emit hasBeenModified();
}

void ORTProject::setNavigation(bool value)
{
    Navigation = value;
    emit hasBeenModified();
}

void ORTProject::setFullScreenButton(bool value)
{
    FullScreenButton = value;
    emit hasBeenModified();
}

void ORTProject::setAutoRotation(bool value)
{
    AutoRotation = value;
    emit hasBeenModified();
}

void ORTProject::setPanoList(bool value)
{
    PanoList = value;
    emit hasBeenModified();
}

void ORTProject::setPanoListPosition(int position)
{
    panoListPosition = position;
    emit hasBeenModified();
}

void ORTProject::setEmbed(bool value)
{
    Embed = value;
    emit hasBeenModified();
}

void ORTProject::setEmbedXml(bool value)
{
    EmbedXml = value;
    emit hasBeenModified();
}

void ORTProject::setLogoFile(const QString& file)
{
    logoFile = file;
    emit hasBeenModified();
}

void ORTProject::setLogoLink(const QString& link)
{
    logoLink = link;
    emit hasBeenModified();
}

void ORTProject::setLogoPosition(int position)
{
    logoPosition = position;
    emit hasBeenModified();
}

void ORTProject::setFileName(const QString& file)
{
    fileName = file;
    emit hasBeenModified();
}

void ORTProject::setExportFile(const QString& file)
{
    exportFile = file;
}

void ORTProject::addPano(ORTPano* pano)
{
    panos.append(pano);
    connect(pano, &ORTPano::hasBeenModified, this, &ORTProject::hasBeenModified);
    connect(pano, &ORTPano::nameChanged, this, &ORTProject::updatePanoList);
    emit hasBeenModified();
    emit panoListChanged(panos);
}

void ORTProject::deletePano(ORTPano* pano)
{
    // i moves on only past a panorama that stays: with A, B, C and B deleted at index 1, C slides
    // to index 1 and is visited next.
    for (int i = 0; i < panos.size();)
    {
        ORTPano* p = panos[i];
        if (p == pano)
        {
            // Out of the list before its hotspots are announced, so no
            // receiver walks into a panorama being destroyed.
            panos.remove(i);
            delete p;
            continue;
        }
        // Once the deletion is done, pano is just an address to compare and hand on; nothing here
        // may read through it.
        p->removeLinksTo(pano);
        ++i;
    }
    // Never hand out a deleted panorama as the tour's start.
    if (pano && First == pano)
        First = panos.isEmpty() ? nullptr : panos.first();
    emit hasBeenModified();
    emit panoListChanged(panos);
}

ORTPano* ORTProject::previousPano(ORTPano* pano) const
{
    if (panos.isEmpty())
        return nullptr;
    const int i = panos.indexOf(pano);
    // Index 0 and the -1 of an unlisted panorama both wrap to the end: in A, B, C the one before A
    // is C.
    return i > 0 ? panos[i - 1] : panos.last();
}

ORTPano* ORTProject::nextPano(ORTPano* pano) const
{
    if (panos.isEmpty())
        return nullptr;
    const int i = panos.indexOf(pano);  // -1 when not listed: the first follows
    // For C in A, B, C the test is 3 < 3, so A follows; a list of one returns its own panorama.
    return i + 1 < panos.size() ? panos[i + 1] : panos.first();
}

// The base method is not virtual, so a call through a QObject pointer would move the project
// alone. Qt moves only QObject children along, and addPano makes no panorama a child, hence the
// loop.
void ORTProject::moveToThread(QThread* thread)
{
    QObject::moveToThread(thread);
    for (ORTPano* pano : panos)
        pano->moveToThread(thread);
}

void ORTProject::disconnectAll()
{
    for (ORTPano* pano : panos)
        pano->disconnectAll();
    // Cuts only connections with the project as sender; signals arriving from a panorama must be
    // cut at the panorama.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

void ORTProject::updatePanoList()
{
    emit panoListChanged(panos);
}
