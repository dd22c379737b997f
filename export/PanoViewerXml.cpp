// ORTPano::viewerXml: the panorama's document for the viewer (view limits,
// start view, home action, preview, picture, lens flares) and its hotspot
// section (hotspots with their actions, and the HTML texts and objects they
// open). Lives in the export layer; the model only declares it.
//
// Pitch: the model's is positive up, the viewer's positive down, so every
// pitch written here is negated (start view, horizon, home action and the
// transitions alike); the angle mapping already yields viewer angles.
#include "export/ViewerText.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

using ViewerText::number;

namespace
{
// Qt resource paths: they enter the file map as sources just like files on disk, so whatever
// copies the map's files must read them through Qt.
const QString kDefaultSpotGraphic = QStringLiteral(":/KRPano/hotspot_ani.swf");
const QString kTextField = QStringLiteral(":/KRPano/textfield.swf");
// Hiding waits half a second so that the fade can be seen first. The action names no plug-in, so
// one string serves both the HTML text's close link and a click on an object.
const QString kCloseAction = QStringLiteral("tween(alpha, 0);delayedcall(0.5,set(visible,false));");

struct Extent
{
    // In degrees: the picture's angular width and height, and how far its centre lies above the
    // horizon.
    double hfov, vfov, phi;
};

// Viewer angles of a normalised picture point: ath is shifted by a full turn
// unless it already reached one (the viewer takes any ath), atv is positive
// below the horizon.
double horizontal(const Extent& e, double x)
{
    // With hfov 360, x = 0.25 gives -90 and is written as 270, while x = 0.75 gives 90 and is
    // written as 450.
    const double a = (x - 0.5) * e.hfov;
    return a < 360.0 ? a + 360.0 : a;
}

double vertical(const Extent& e, double y)
{
    // With vfov 60 and phi 10, the top edge (y = 0) gives -40, which is 40 degrees above the
    // horizon, and the bottom edge (y = 1) gives 20.
    return (y - 0.5) * e.vfov - e.phi;
}

// Next level size; 64 bits so that no input overflows.
int halved(int size)
{
    // Odd sizes round up, 1125 to 563, just as halvedLevels does; the two must agree, or the sizes
    // written here would not fit the level count and tile size chosen there.
    return int((int64_t(size) + 1) / 2);
}

QString comparablePath(const QString& path)
{
    // Makes two spellings of one path equal as text, such as a relative and an absolute one.
    // Symbolic links are not resolved, so a link and its target count as different files.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "flag.png", 2 -> "flag_2.png"; "flag" -> "flag_2".
QString numberedName(const QString& name, int n)
{
    // The last dot counts, so the number goes before the final suffix only: "a.b.png" with 1
    // becomes "a.b_1.png".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + QLatin1Char('_') + QString::number(n);
    return name.left(dot) + QLatin1Char('_') + QString::number(n) + name.mid(dot);
}

// Destination of a hotspot graphic under spots/. Graphics of one file name
// from different folders get their own names (flag.png, flag_1.png ...), so a
// later one does not replace an earlier one in the tour; one source keeps one
// entry.
QString enterSpotGraphic(QMap<QString, QString>* fileMap, const QString& source)
{
    const QString name = ViewerText::clean(QFileInfo(source).fileName());
    const QString wanted = comparablePath(source);
    // Tries the plain name, then _1, _2 and so on, until a name is free or already holds this very
    // source. It ends because the map is finite and each n gives a new name. The export passes one
    // map for all panoramas, so the names are unique across the tour.
    for (int n = 0;; ++n)
    {
        const QString destination = QStringLiteral("spots/") + (n == 0 ? name : numberedName(name, n));
        const auto found = fileMap->constFind(destination);
        if (found == fileMap->constEnd() || comparablePath(found.value()) == wanted)
        {
            fileMap->insert(destination, source);
            return destination;
        }
    }
}

void writePosition(ViewerText::Writer& w, int position)
{
    const char* align = nullptr;
    switch (position)
    {
    case ScreenAnchor::RightTop: align = "righttop"; break;
    case ScreenAnchor::LeftTop: align = "lefttop"; break;
    case ScreenAnchor::RightBottom: align = "rightbottom"; break;
    case ScreenAnchor::LeftBottom: align = "leftbottom"; break;
    // Centred elements get no offset; the corner positions go on to the 10 by 10 inset below.
    case ScreenAnchor::Center: w.attribute("align", "center"); return;
    // An unknown value writes no alignment at all; returning here also keeps the null align from
    // reaching the writer.
    default: return;
    }
    w.attribute("align", align);
    w.attribute("x", "10");
    w.attribute("y", "10");
}

QString colour(const QColor& c)
{
    return QStringLiteral("0x") + QString::number(c.rgb(), 16);
}

// Click on a hotspot linked to a panorama: stop the rotation, optionally zoom
// onto the hotspot, blend to the linked panorama, optionally turn to the
// destination, then glide to the start view and restore the rotation.
QString transition(const ORTSpot* spot, const Extent& e)
{
    // The caller must have checked that linkPano is set; it is used below without a test.
    const ORTPano* target = spot->linkPano;
    // The rotation's setting is saved before it is switched off and put back by the last action,
    // so a rotation that was off stays off after the transition.
    QString t = QStringLiteral("set(state,autorotate.enabled);set(autorotate.enabled,false);");
    if (spot->ZoomIn)
    {
        // The zoom happens in the panorama being left, so it uses that panorama's extent and has
        // to come before loadpano. A single point has an empty bounding box whose centre is the
        // point itself. The yaw goes out without the full turn that horizontal adds.
        const QRectF box = spot->Point.boundingRect();
        const QPointF centre = box.center();
        t += QStringLiteral("lookto(") + number((centre.x() - 0.5) * e.hfov) + QLatin1Char(',')
             + number(vertical(e, centre.y())) + QStringLiteral(",10,smooth(400,20,100));");
    }
    // The name must equal the target document's entry in the byte map, exportKey plus ".xml". A
    // link may point to a panorama exported later, so the keys of all panoramas must be set before
    // the first document is written.
    t += QStringLiteral("loadpano(") + target->exportKey + QStringLiteral(".xml,null,null,BLEND(1));");
    // Without a destination nothing is added, and the linked panorama opens at the start view its
    // own document sets. With one, the view jumps there at once, and wait(blend) holds the glide
    // back until the blend is over.
    if (spot->hasDestination())
    {
        t += QStringLiteral("lookat(") + number(spot->destinationYaw()) + QLatin1Char(',')
             + number(-spot->destinationPitch()) + QLatin1Char(',') + number(spot->destinationFov())
             + QStringLiteral(");wait(blend);");
        t += QStringLiteral("lookto(") + number(target->StartYaw) + QLatin1Char(',') + number(-target->StartPitch)
             + QLatin1Char(',') + number(target->StartFov - 0.01) + QStringLiteral(",smooth(100,20,50));");
    }
    t += QStringLiteral("set(autorotate.enabled,state);");
    return t;
}

void writeHotspot(ViewerText::Writer& w, const ORTSpot* spot, int i, const Extent& e, const QString& prefix,
                  QMap<QString, QString>* fileMap)
{
    // Exactly one point makes a point hotspot, which has no area to draw and so falls back to the
    // default graphic. Any other count is written as a polygon.
    const bool isPoint = spot->Point.size() == 1;
    const QString index = QString::number(i);

    w.start("hotspot");
    w.attribute("name", QStringLiteral("spot") + index);

    // A linked panorama takes precedence: urlType decides the click only when linkPano is null.
    if (spot->linkPano)
        w.attribute("onclick", transition(spot, e));
    else
    {
        switch (int(spot->urlType))
        {
        case ORTSpot::NoUrl: w.attribute("handcursor", "false"); break;
        case ORTSpot::Url:
            w.attribute("onclick", QStringLiteral("openurl(%1);").arg(ViewerText::actionUrl(spot->url)));
            break;
        case ORTSpot::Html:
            // The index ties this click to the plug-in that writeHtml names html plus the same
            // number. That plug-in starts hidden and transparent, so it is made visible first and
            // then faded in.
            w.attribute("onclick", QStringLiteral("set(plugin[html%1].visible,true);tween(plugin[html%2].alpha, 1);")
                                       .arg(index, index));
            break;
        case ORTSpot::ObjectFile:
            w.attribute("onclick",
                        QStringLiteral("set(plugin[object%1].visible,true);tween(plugin[object%2].alpha, 1);")
                            .arg(index, index));
            break;
        // A value outside the four kinds writes neither a click action nor a cursor setting.
        default: break;
        }
    }

    if (!spot->Object.isEmpty() || isPoint)
    {
        const QString graphic = spot->Object.isEmpty() ? kDefaultSpotGraphic : spot->Object;
        // The url must use the returned name, which may carry a number, and not the source's own
        // file name.
        w.attribute("url", prefix + enterSpotGraphic(fileMap, graphic));
    }
    else
    {
        const QString c = colour(spot->Color);
        const double alpha = spot->Color.alphaF();
        // The resting colours are written only for an always visible hotspot, the hover colours
        // for either kind. The fill has a quarter of the border's opacity: a colour at 0.8 fills
        // at 0.2.
        if (spot->AlwaysVisible)
        {
            w.attribute("bordercolor", c);
            w.attribute("borderalpha", alpha);
            w.attribute("fillcolor", c);
            w.attribute("fillalpha", alpha * 0.25);
        }
        w.attribute("bordercolorhover", c);
        w.attribute("borderalphahover", alpha);
        w.attribute("fillcolorhover", c);
        w.attribute("fillalphahover", alpha * 0.25);
    }

    if (!spot->Tooltip.isEmpty())
        w.attribute("onhover", QStringLiteral("showtext(%1);").arg(ViewerText::actionText(spot->Tooltip)));

    if (isPoint)
    {
        w.attribute("ath", horizontal(e, spot->Point.first().x()));
        w.attribute("atv", vertical(e, spot->Point.first().y()));
    }
    else
    {
        // Attributes go to the element opened last, so all of the hotspot's own must be written
        // before the first point.
        for (const QPointF& p : spot->Point)
        {
            w.empty("point");
            w.attribute("ath", horizontal(e, p.x()));
            w.attribute("atv", vertical(e, p.y()));
        }
    }
    w.end();
}

// The HTML text a hotspot of link kind 2 opens: a data block with a close
// button and the page, shown by the text-field plug-in.
void writeHtml(ViewerText::Writer& w, const ORTSpot* spot, int i, const QString& prefix,
               QMap<QString, QString>* fileMap)
{
    const QString index = QString::number(i);
    w.start("data");
    w.attribute("name", QStringLiteral("htmldata") + index);
    w.start("p");
    w.attribute("align", "right");
    w.start("font");
    w.attribute("face", "Arial");
    w.start("a");
    w.attribute("href", QStringLiteral("event:") + kCloseAction);
    w.start("b");
    w.text(QStringLiteral("X"));
    // These four calls close b, a, font and p in turn, so the include below lands beside the
    // paragraph but still inside the data block.
    w.end();
    w.end();
    w.end();
    w.end();
    w.empty("include");
    w.attribute("url", spot->url);
    w.end();

    w.empty("plugin");
    w.attribute("name", QStringLiteral("html") + index);
    w.attribute("url", prefix + QStringLiteral("graphics/textfield.swf"));
    // Refers to the data block above by name; both names must keep the same index.
    w.attribute("html", QStringLiteral("data:htmldata") + index);
    w.attribute("visible", "false");
    w.attribute("alpha", "0");
    writePosition(w, spot->embeddedPosition);
    // Zero means no size was set and gives 40% of the available space; other values are pixels.
    w.attribute("width", spot->embeddedWidth == 0 ? QStringLiteral("40%") : QString::number(spot->embeddedWidth));
    w.attribute("height", spot->embeddedHeight == 0 ? QStringLiteral("40%") : QString::number(spot->embeddedHeight));
    w.attribute("bordercolor", "0xFFFFFF");
    // The key repeats the url above without the prefix. Further HTML hotspots insert the same key
    // and source again, so the tour holds one copy.
    fileMap->insert(QStringLiteral("graphics/textfield.swf"), kTextField);
}

// The object file a hotspot of link kind 3 opens, copied as key/object<i>.<suffix>.
void writeObject(ViewerText::Writer& w, const ORTSpot* spot, int i, const QString& key, const QString& prefix,
                 QMap<QString, QString>* fileMap)
{
    const QString index = QString::number(i);
    // The key in the path keeps objects of different panoramas apart: hotspot 2 of my0 with
    // clip.swf gives my0/object2.swf. One cleaned string serves as both url and map key, so the
    // two cannot differ.
    const QString name =
        ViewerText::clean(key + QStringLiteral("/object") + index + QLatin1Char('.') + QFileInfo(spot->url).suffix());
    w.empty("plugin");
    w.attribute("name", QStringLiteral("object") + index);
    w.attribute("url", prefix + name);
    w.attribute("visible", "false");
    writePosition(w, spot->embeddedPosition);
    w.attribute("alpha", "0");
    w.attribute("onclick", kCloseAction);
    // Unlike the HTML text, a zero size is left out here, which leaves the dimension to the
    // viewer.
    if (spot->embeddedWidth != 0)
        w.attribute("width", spot->embeddedWidth);
    if (spot->embeddedHeight != 0)
        w.attribute("height", spot->embeddedHeight);
    if (!spot->Tooltip.isEmpty())
        w.attribute("onhover", QStringLiteral("showtext(%1);").arg(ViewerText::actionText(spot->Tooltip)));
    fileMap->insert(name, spot->url);
}

// The two arrays run in parallel: entry 0 pairs the element left with face number 3, the number
// writeFaces puts in the file name. Reordering one alone would show faces on the wrong sides.
const char* const kFaceElements[6] = {"left", "front", "right", "back", "up", "down"};
const char* const kFaceNumbers[6] = {"3", "0", "1", "2", "4", "5"};
} // namespace

// Reads levelCount and tileSize, which the export sets while writing this panorama's pictures, so
// it must run after them. Besides returning the document, it enters the hotspots' graphics, text
// field and objects in the map.
QString ORTPano::viewerXml(const QString& dataFolderName, QMap<QString, QString>* fileMap) const
{
    // A caller that wants only the text may pass null; the local map still keeps graphic names
    // distinct within this document.
    QMap<QString, QString> unused;
    if (!fileMap)
        fileMap = &unused;
    const QString& prefix = dataFolderName;
    const QString base = prefix + exportKey + QLatin1Char('/');
    const Extent e{HFov, VFov, Phi};
    const bool full = isFullSphere();

    ViewerText::Writer w;
    w.start("krpano");
    w.attribute("version", "1.0.8");

    w.empty("events");
    w.attribute("onloadcomplete", onLoadComplete);

    w.empty("view");
    w.attribute("fisheye", "0");
    if (full)
    {
        w.attribute("limitview", "lookat");
        w.attribute("vlookatmin", "-90");
        w.attribute("vlookatmax", "90");
    }
    else
    {
        w.attribute("limitview", "range");
        w.attribute("hlookatmin", -0.5 * HFov);
        w.attribute("hlookatmax", 0.5 * HFov);
        // The same angles that vertical yields for the picture's top and bottom edges, so the view
        // stays within the picture.
        w.attribute("vlookatmin", -0.5 * VFov - Phi);
        w.attribute("vlookatmax", 0.5 * VFov - Phi);
    }
    w.attribute("fovmin", MinFov);
    w.attribute("fovmax", MaxFov);
    w.attribute("fov", StartFov);
    w.attribute("hlookat", StartYaw);
    w.attribute("vlookat", -StartPitch);

    w.empty("autorotate");
    // Set to the start pitch and field of view, so that the rotation settles on the height and
    // zoom of the start view.
    w.attribute("horizon", -StartPitch);
    w.attribute("tofov", StartFov);

    w.start("action");
    w.attribute("name", "looktohome");
    w.text(QStringLiteral("lookto(%1,%2,%3);").arg(number(StartYaw), number(-StartPitch), number(StartFov)));
    w.end();

    w.empty("preview");
    w.attribute("url", base + QStringLiteral("preview.jpg"));

    w.start("image");
    if (full)
    {
        w.attribute("type", "CUBE");
        if (levelCount == 1)
        {
            for (int f = 0; f < 6; ++f)
            {
                w.empty(kFaceElements[f]);
                w.attribute("url", base + kFaceNumbers[f] + QStringLiteral(".jpg"));
            }
        }
        else
        {
            w.attribute("multires", "true");
            w.attribute("tilesize", tileSize);
            w.attribute("baseindex", "0");
            int size = FaceWidth;
            for (int i = 0; i < levelCount; ++i, size = halved(size))
            {
                // Levels are written largest first but numbered from 0 for the smallest, as the
                // tile files are. A face of 3000 in three levels gives 3000 as level 2, 1500 as 1
                // and 750 as 0.
                const QString level = QString::number(levelCount - 1 - i);
                w.start("level");
                w.attribute("tiledimagewidth", size);
                w.attribute("tiledimageheight", size);
                for (int f = 0; f < 6; ++f)
                {
                    w.empty(kFaceElements[f]);
                    // The viewer fills in %v with the tile's row and %u with its column, matching
                    // the r_c names in the file map.
                    w.attribute("url",
                                base + kFaceNumbers[f] + QLatin1Char('/') + level + QStringLiteral("/%v_%u.jpg"));
                }
                w.end();
            }
        }
    }
    else
    {
        w.attribute("type", "SPHERE");
        w.attribute("hfov", HFov);
        w.attribute("vfov", VFov);
        w.attribute("voffset", Phi);
        if (levelCount == 0)
        {
            w.empty("sphere");
            // The name under which writePartial enters its single picture in the file map.
            w.attribute("url", base + QStringLiteral("0.jpg"));
        }
        else
        {
            w.attribute("multires", "true");
            w.attribute("tilesize", tileSize);
            w.attribute("baseindex", "0");
            // Zero was handled above, so the test guards against a negative count: the size is
            // then not computed and the loop writes no level.
            const QSize first = levelCount > 0 ? sizeForWidth(FaceWidth) : QSize();
            int width = first.width();
            int height = first.height();
            // Width and height are halved separately, each rounding up: 4001 by 1001 is followed
            // by 2001 by 501.
            for (int i = 0; i < levelCount; ++i, width = halved(width), height = halved(height))
            {
                w.start("level");
                w.attribute("tiledimagewidth", width);
                w.attribute("tiledimageheight", height);
                w.empty("sphere");
                w.attribute("url", base + QString::number(levelCount - 1 - i) + QStringLiteral("/%v_%u.jpg"));
                w.end();
            }
        }
    }
    w.end();

    for (int n = 0; n < lensflares.size(); ++n)
    {
        w.empty("lensflare");
        w.attribute("name", QStringLiteral("LENS") + QString::number(n));
        w.attribute("set", "DEFAULT");
        w.attribute("visible", "true");
        // Flares are stored as normalised picture points like hotspot corners, so the same mapping
        // applies.
        w.attribute("ath", horizontal(e, lensflares[n].x()));
        w.attribute("atv", vertical(e, lensflares[n].y()));
    }

    // The position in the list becomes the number in the spot, html and object names, so all three
    // writers must get the same i.
    for (int i = 0; i < spots.size(); ++i)
    {
        const ORTSpot* spot = spots[i];
        writeHotspot(w, spot, i, e, prefix, fileMap);
        if (spot->urlType == ORTSpot::Html)
            writeHtml(w, spot, i, prefix, fileMap);
        else if (spot->urlType == ORTSpot::ObjectFile)
            writeObject(w, spot, i, exportKey, prefix, fileMap);
    }
    return w.finish();
}
