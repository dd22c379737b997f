// Reading a project file into the model: the reading constructors of
// ORTProject, ORTPano and ORTSpot. The file is outside bytes: every value is
// brought into a range the model can use, and a panorama or nadir whose
// picture is gone is left out with a message instead of failing the project.
#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "model/ORTProject.h"
#include "model/PanoProbe.h"
#include "model/ProjectValues.h"

#include <QDir>
#include <QDomElement>

#include <algorithm>
#include <cmath>

using namespace ProjectValues;

namespace
{

constexpr double kDefaultNadirScale = 0.2;

// A stored nadir scale the face computation can use.
double checkedNadirScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
        return kDefaultNadirScale;
    return std::clamp(scale, 0.05, 1.0);
}

int colourComponent(const QDomElement& e, const QString& name)
{
    return std::clamp(readInt(e, name, 0), 0, 255);
}

} // namespace

ORTSpot::ORTSpot(const QDir& projectFolder, const QDomElement& e, ORTPano* owner_) : owner(owner_)
{
    url = e.attribute("Link");
    urlType = UrlType(readInt(e, "UrlType", NoUrl));
    if (readBool(e, "Splash", false))
        urlType = Html;
    else if (urlType == ObjectFile)
        url = readPath(projectFolder, url);

    const QDomElement embedded = e.firstChildElement("Emmbbeded");
    if (!embedded.isNull())
    {
        embeddedPosition = readInt(embedded, "Position", ScreenAnchor::Center);
        embeddedWidth = readInt(embedded, "Width", 0);
        embeddedHeight = readInt(embedded, "Height", 0);
    }

    Yaw = readReal(e, "Yaw", kUnset);
    Pitch = readReal(e, "Pitch", kUnset);
    Fov = readReal(e, "Fov", kUnset);
    ZoomIn = readBool(e, "ZoomIn", true);
    Tooltip = e.attribute("Tooltip");
    Object = readPath(projectFolder, e.attribute("Object"));

    const QDomElement colour = e.firstChildElement("Color");
    if (colour.isNull())
        Color = QColor(0, 0, 0, 0);
    else
        Color = QColor(colourComponent(colour, "r"), colourComponent(colour, "g"), colourComponent(colour, "b"),
                       colourComponent(colour, "a"));
    AlwaysVisible = readBool(e, "AlwaysVisible", true);

    for (QDomElement p = e.firstChildElement("Point"); !p.isNull(); p = p.nextSiblingElement("Point"))
        Point.append(QPointF(readReal(p, "x", 0.0), readReal(p, "y", 0.0)));
}

ORTPano::ORTPano(const QDir& projectFolder, const QDomElement& e, QStringList* skipped)
    : File(QDir::cleanPath(projectFolder.absoluteFilePath(e.attribute("File"))))
{
    // A missing "File" names the project folder itself, which the probe refuses.
    PanoProbe::Refusal refusal;
    if (!PanoProbe::probePicture(File, &picture, &refusal))
        PanoProbe::throwNotAPicture(File, 1228, refusal);
    try
    {
        const PanoGeometry::Extent extent = PanoGeometry::checkedExtent(
            readReal(e, "HFov", 360.0), readReal(e, "VFov", 180.0), readReal(e, "Phi", 0.0));
        HFov = extent.hfov;
        VFov = extent.vfov;
        Phi = extent.phi;
        StartYaw = readReal(e, "StartYaw", 0.0);
        StartPitch = readReal(e, "StartPitch", 0.0);
        StartFov = readReal(e, "StartFov", 90.0);
        MinFov = readReal(e, "MinFov", 5.0);
        MaxFov = readReal(e, "MaxFov", 170.0);

        // "Levels" multiplies the stored width; the product may not fit 32 bits.
        const int64_t faceWidth = readInt(e, "FaceWidth", defaultFaceWidth());
        const int64_t levels = readInt(e, "Levels", 1);
        setFaceWidth(saturate(faceWidth * levels));
        setMaxPreviewSize(readInt(e, "MaxPreviewSize", 800));
        JpegQuality = readInt(e, "JpegQuality", 10);
        Name = e.attribute("Name");

        const QDomElement nadir = e.firstChildElement("Nadir");
        if (!nadir.isNull())
        {
            // A partial panorama drops its nadir: scale and file stay unset.
            if (isFullSphere())
                nadirScale = checkedNadirScale(readReal(nadir, "Scale", kDefaultNadirScale));
            try
            {
                setNadirFile(nadir.attribute("File"));
            }
            catch (const ZException& error)
            {
                if (!skipped)
                    throw;
                skipped->append(QString::fromUtf8(error.what()));
                nadirFile.clear();
                nadirScale = kDefaultNadirScale;
            }
        }

        for (QDomElement s = e.firstChildElement("Spot"); !s.isNull(); s = s.nextSiblingElement("Spot"))
        {
            ORTSpot* spot = new ORTSpot(projectFolder, s, this);
            spots.append(spot);
            connect(spot, &ORTSpot::hasBeenModified, this, &ORTPano::hasBeenModified);
        }
        for (QDomElement f = e.firstChildElement("Lensflare"); !f.isNull(); f = f.nextSiblingElement("Lensflare"))
            lensflares.append(QPointF(readReal(f, "x", 0.0), readReal(f, "y", 0.0)));
    }
    catch (...)
    {
        // The destructor does not run for a constructor that throws.
        qDeleteAll(spots);
        spots.clear();
        delete nadirPicture;
        nadirPicture = nullptr;
        delete picture;
        picture = nullptr;
        throw;
    }
}

ORTProject::ORTProject(const QDir& projectFolder, const QDomElement& e, QStringList* skipped, const ReadStep& step)
{
    Html = e.attribute("Html");
    const QDomElement logo = e.firstChildElement("Logo");
    if (!logo.isNull())
    {
        logoFile = readPath(projectFolder, logo.attribute("File"));
        logoLink = logo.attribute("Link");
        logoPosition = readInt(logo, "Position", ScreenAnchor::RightBottom);
    }

    // byNumber: the panorama of each "Pano" element, null where it was left
    // out; stored numbers (links, "First", board points) count the elements.
    QVector<ORTPano*> byNumber;
    QVector<QDomElement> panoElements;
    try
    {
        for (QDomElement p = e.firstChildElement("Pano"); !p.isNull(); p = p.nextSiblingElement("Pano"))
        {
            ORTPano* pano = nullptr;
            try
            {
                pano = new ORTPano(projectFolder, p, skipped);
            }
            catch (const ZException& error)
            {
                if (!skipped)
                    throw;
                skipped->append(QString::fromUtf8(error.what()));
            }
            if (pano)
            {
                pano->index = byNumber.size();
                panos.append(pano);
                connect(pano, &ORTPano::hasBeenModified, this, &ORTProject::hasBeenModified);
                connect(pano, &ORTPano::nameChanged, this, &ORTProject::updatePanoList);
            }
            byNumber.append(pano);
            panoElements.append(p);
            if (step && !step(byNumber.size()))
                throw ReadStopped();
        }
    }
    catch (...)
    {
        qDeleteAll(panos);
        panos.clear();
        throw;
    }

    if (!panos.isEmpty())
    {
        const int first = readInt(e, "First", 0);
        First = (first >= 0 && first < byNumber.size() && byNumber[first]) ? byNumber[first] : panos.first();
    }
    EmbedXml = readBool(e, "EmbedXml", true);
    Embed = readBool(e, "Embed", false);
    Navigation = readBool(e, "Navigation", false);
    FullScreenButton = readBool(e, "FullScreenButton", false);
    AutoRotation = readBool(e, "AutoRotation", false);
    const QDomElement list = e.firstChildElement("PanoList");
    if (!list.isNull())
    {
        PanoList = true;
        panoListPosition = readInt(list, "Position", ScreenAnchor::RightTop);
    }

    // Links: only the linked form stores a panorama number, and it writes no
    // "UrlType"; a URL or HTML text that happens to be a number stays text.
    for (int n = 0; n < byNumber.size(); ++n)
    {
        ORTPano* pano = byNumber[n];
        if (!pano)
            continue;
        int i = 0;
        for (QDomElement s = panoElements[n].firstChildElement("Spot"); !s.isNull();
             s = s.nextSiblingElement("Spot"), ++i)
        {
            ORTSpot* spot = pano->spots[i];
            int64_t number = -1;
            if (s.hasAttribute("UrlType") || readBool(s, "Splash", false) || !wholeNumber(spot->url, &number))
                continue;
            ORTPano* target = (number >= 0 && number < byNumber.size()) ? byNumber[number] : nullptr;
            if (target)
            {
                spot->setLinkPano(target, false);
                continue;
            }
            // A number naming no panorama, or one left out: no link at all.
            spot->url.clear();
            spot->urlType = ORTSpot::NoUrl;
            spot->embeddedPosition = ScreenAnchor::Center;
            spot->embeddedWidth = 0;
            spot->embeddedHeight = 0;
            spot->Yaw = spot->Pitch = spot->Fov = ORTSpot::kUnset;
            spot->ZoomIn = false;
        }
    }
}
