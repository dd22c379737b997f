// Writing the model into a project file: the save operations of ORTProject,
// ORTPano and ORTSpot. Every text and path goes through ProjectValues::text,
// so that the file can always be read back.
#include "model/ORTProject.h"
#include "model/ProjectValues.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>

using namespace ProjectValues;

void ORTSpot::save(const QDir& projectFolder, QDomDocument& document, QDomElement& parent) const
{
    QDomElement e = document.createElement("Spot");
    if (linkPano)
    {
        e.setAttribute("Link", linkPano->index);
        if (Yaw != kUnset)
            e.setAttribute("Yaw", Yaw);
        if (Pitch != kUnset)
            e.setAttribute("Pitch", Pitch);
        if (Fov != kUnset)
            e.setAttribute("Fov", Fov);
        e.setAttribute("ZoomIn", boolText(ZoomIn));
    }
    else
    {
        e.setAttribute("Link", urlType == ObjectFile ? relativePath(projectFolder, url) : text(url));
        e.setAttribute("UrlType", int(urlType));
        if (urlType == Html || urlType == ObjectFile)
        {
            QDomElement embedded = document.createElement("Emmbbeded");
            embedded.setAttribute("Position", embeddedPosition);
            if (embeddedWidth != 0)
                embedded.setAttribute("Width", embeddedWidth);
            if (embeddedHeight != 0)
                embedded.setAttribute("Height", embeddedHeight);
            e.appendChild(embedded);
        }
    }
    e.setAttribute("Tooltip", text(Tooltip));
    if (!Object.isEmpty())
        e.setAttribute("Object", relativePath(projectFolder, Object));
    QDomElement colour = document.createElement("Color");
    colour.setAttribute("r", Color.red());
    colour.setAttribute("g", Color.green());
    colour.setAttribute("b", Color.blue());
    colour.setAttribute("a", Color.alpha());
    e.appendChild(colour);
    e.setAttribute("AlwaysVisible", boolText(AlwaysVisible));
    for (const QPointF& p : Point)
    {
        QDomElement point = document.createElement("Point");
        point.setAttribute("x", p.x());
        point.setAttribute("y", p.y());
        e.appendChild(point);
    }
    parent.appendChild(e);
}

void ORTPano::save(const QDir& projectFolder, QDomDocument& document, QDomElement& parent) const
{
    QDomElement e = document.createElement("Pano");
    e.setAttribute("File", relativePath(projectFolder, File));
    e.setAttribute("HFov", HFov);
    e.setAttribute("VFov", VFov);
    e.setAttribute("Phi", Phi);
    e.setAttribute("StartYaw", StartYaw);
    e.setAttribute("StartPitch", StartPitch);
    e.setAttribute("StartFov", StartFov);
    e.setAttribute("MinFov", MinFov);
    e.setAttribute("MaxFov", MaxFov);
    e.setAttribute("FaceWidth", FaceWidth);
    e.setAttribute("MaxPreviewSize", MaxPreviewSize);
    e.setAttribute("JpegQuality", JpegQuality);
    if (!Name.isEmpty())
        e.setAttribute("Name", text(Name));
    if (!nadirFile.isEmpty())
    {
        // The nadir path is stored as held (absolute), not made relative.
        QDomElement nadir = document.createElement("Nadir");
        nadir.setAttribute("File", text(nadirFile));
        nadir.setAttribute("Scale", nadirScale);
        e.appendChild(nadir);
    }
    for (const ORTSpot* spot : spots)
        spot->save(projectFolder, document, e);
    for (const QPointF& flare : lensflares)
    {
        QDomElement f = document.createElement("Lensflare");
        f.setAttribute("x", flare.x());
        f.setAttribute("y", flare.y());
        e.appendChild(f);
    }
    parent.appendChild(e);
}

void ORTProject::save(const QDir& projectFolder, QDomDocument& document, QDomElement& parent)
{
    for (int i = 0; i < panos.size(); ++i)
        panos[i]->index = i;
    QDomElement e = document.createElement("Project");
    e.setAttribute("Html", text(Html));
    if (First && panos.contains(First))
        e.setAttribute("First", First->index);
    e.setAttribute("EmbedXml", boolText(EmbedXml));
    e.setAttribute("Embed", boolText(Embed));
    e.setAttribute("Navigation", boolText(Navigation));
    e.setAttribute("FullScreenButton", boolText(FullScreenButton));
    e.setAttribute("AutoRotation", boolText(AutoRotation));
    if (PanoList)
    {
        QDomElement list = document.createElement("PanoList");
        list.setAttribute("Position", panoListPosition);
        e.appendChild(list);
    }
    if (!logoFile.isEmpty())
    {
        QDomElement logo = document.createElement("Logo");
        logo.setAttribute("File", relativePath(projectFolder, logoFile));
        logo.setAttribute("Link", text(logoLink));
        logo.setAttribute("Position", logoPosition);
        e.appendChild(logo);
    }
    for (const ORTPano* pano : panos)
        pano->save(projectFolder, document, e);
    parent.appendChild(e);
}
