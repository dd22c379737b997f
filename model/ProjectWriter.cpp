// Writing the model into a project file: the save operations of ORTProject,
// ORTPano and ORTSpot, each element's attributes in the order set here.
#include "model/ORTProject.h"
#include "model/ProjectValues.h"
#include "model/ProjectXmlWriter.h"

#include <QDir>

using namespace ProjectValues;

// A spot has two stored forms: linked to a panorama, with its number and view, or with its own
// text and "UrlType". The reader tells them apart by "UrlType", so writing it for a linked spot
// would turn the number into plain text.
void ORTSpot::save(const QDir& projectFolder, ProjectXmlWriter& writer) const
{
    writer.startElement("Spot");
    if (linkPano)
    {
        // Right only once ORTProject::save has numbered the panoramas.
        writer.attribute("Link", linkPano->index);
        // An unset angle is left out, and the reader gives kUnset back for it.
        if (Yaw != kUnset)
            writer.attribute("Yaw", Yaw);
        if (Pitch != kUnset)
            writer.attribute("Pitch", Pitch);
        if (Fov != kUnset)
            writer.attribute("Fov", Fov);
        writer.attribute("ZoomIn", boolText(ZoomIn));
    }
    else
    {
        // Only an object file's link is a path; a URL made relative to a folder would be changed.
        writer.attribute("Link", urlType == ObjectFile ? relativePath(projectFolder, url) : url);
        writer.attribute("UrlType", int(urlType));
    }
    writer.attribute("Tooltip", Tooltip);
    if (!Object.isEmpty())
        writer.attribute("Object", relativePath(projectFolder, Object));
    writer.attribute("AlwaysVisible", boolText(AlwaysVisible));
    if (!linkPano && (urlType == Html || urlType == ObjectFile))
    {
        writer.startElement("Emmbbeded");
        writer.attribute("Position", embeddedPosition);
        // Zero can be left out, being what the reader takes for a missing width or height.
        if (embeddedWidth != 0)
            writer.attribute("Width", embeddedWidth);
        if (embeddedHeight != 0)
            writer.attribute("Height", embeddedHeight);
        writer.endElement();
    }
    // Written for every spot, since the reader takes a missing element as fully transparent black.
    writer.startElement("Color");
    writer.attribute("r", Color.red());
    writer.attribute("g", Color.green());
    writer.attribute("b", Color.blue());
    writer.attribute("a", Color.alpha());
    writer.endElement();
    for (const QPointF& p : Point)
    {
        writer.startElement("Point");
        writer.attribute("x", p.x());
        writer.attribute("y", p.y());
        writer.endElement();
    }
    writer.endElement();
}

void ORTPano::save(const QDir& projectFolder, ProjectXmlWriter& writer) const
{
    writer.startElement("Pano");
    writer.attribute("File", relativePath(projectFolder, File));
    writer.attribute("HFov", HFov);
    writer.attribute("VFov", VFov);
    writer.attribute("Phi", Phi);
    writer.attribute("StartYaw", StartYaw);
    writer.attribute("StartPitch", StartPitch);
    writer.attribute("StartFov", StartFov);
    writer.attribute("MinFov", MinFov);
    writer.attribute("MaxFov", MaxFov);
    // Stored without "Levels", which the reader then takes as 1: a width of 2000 comes back as
    // 2000 * 1.
    writer.attribute("FaceWidth", FaceWidth);
    writer.attribute("MaxPreviewSize", MaxPreviewSize);
    writer.attribute("JpegQuality", JpegQuality);
    if (!Name.isEmpty())
        writer.attribute("Name", Name);
    // Without a nadir file the scale isn't stored either.
    if (!nadirFile.isEmpty())
    {
        // The nadir path is stored as held (absolute), not made relative.
        writer.startElement("Nadir");
        writer.attribute("File", nadirFile);
        writer.attribute("Scale", nadirScale);
        writer.endElement();
    }
    for (const ORTSpot* spot : spots)
        spot->save(projectFolder, writer);
    for (const QPointF& flare : lensflares)
    {
        writer.startElement("Lensflare");
        writer.attribute("x", flare.x());
        writer.attribute("y", flare.y());
        writer.endElement();
    }
    writer.endElement();
}

void ORTProject::save(const QDir& projectFolder, ProjectXmlWriter& writer)
{
    // Numbered before anything is written, since a spot in the first panorama may link to the
    // last. The numbers must follow the order of the "Pano" elements below, because the reader
    // counts those elements to find a link's target.
    for (int i = 0; i < panos.size(); ++i)
        panos[i]->index = i;
    writer.startElement("Project");
    writer.attribute("Html", Html);
    // contains compares addresses only, so a First that is no longer in the list is not
    // dereferenced. Without the attribute the reader starts from number 0.
    if (First && panos.contains(First))
        writer.attribute("First", First->index);
    writer.attribute("EmbedXml", boolText(EmbedXml));
    writer.attribute("Embed", boolText(Embed));
    writer.attribute("Navigation", boolText(Navigation));
    writer.attribute("FullScreenButton", boolText(FullScreenButton));
    writer.attribute("AutoRotation", boolText(AutoRotation));
    // The element's presence is itself the flag: the reader sets PanoList when it finds one.
    if (PanoList)
    {
        writer.startElement("PanoList");
        writer.attribute("Position", panoListPosition);
        writer.endElement();
    }
    // A logo's link and position are stored only along with its file.
    if (!logoFile.isEmpty())
    {
        writer.startElement("Logo");
        writer.attribute("File", relativePath(projectFolder, logoFile));
        writer.attribute("Link", logoLink);
        writer.attribute("Position", logoPosition);
        writer.endElement();
    }
    for (const ORTPano* pano : panos)
        pano->save(projectFolder, writer);
    writer.endElement();
}
