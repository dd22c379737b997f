/*
 * Builds the tour document as text and gathers the skin graphics it refers to. writeTourXml first
 * gives each panorama its export key and load action, then writes the elements in a fixed order
 * through one ViewerText::Writer held by TourWriter. Each graphic goes through
 * TourWriter::graphic, which puts destination and source in the caller's file map and returns the
 * url, so the document and the list of files stay in step. At the end the UTF-8 bytes go either
 * into the viewer's symbol data or into the byte map under the document's name.
 */
#include "export/TourXml.h"

#include "export/ExportNames.h"
#include "export/SwfMovie.h"
#include "export/ViewerText.h"
#include "model/ORTProject.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace
{
// A path starting with ":/" is read by Qt from the resources built into the program, so these
// sources need no files on disk.
const QString kResources = QStringLiteral(":/KRPano/");

// The four corners the logo and the panorama list can take; other anchors
// write nothing.
const char* corner(int position)
{
    switch (position)
    {
    case ScreenAnchor::RightTop: return "righttop";
    case ScreenAnchor::LeftTop: return "lefttop";
    case ScreenAnchor::RightBottom: return "rightbottom";
    case ScreenAnchor::LeftBottom: return "leftbottom";
    default: return nullptr;
    }
}

// One row of the button tables. A button has either ondown with onup, or onclick:
// TourWriter::button looks at ondown alone, so a row with ondown set needs onup too, and a row
// without it needs onclick.
struct Button
{
    const char* name;
    const char* graphic;
    const char* blendmode;  // null: not written
    const char* visible;    // null: not written
    const char* ondown;     // direction buttons
    const char* onup;
    const char* onclick;    // the others
    const char* onout;
};

// The order here is the order on screen from left to right. The row is centred with a count of 7
// written out in writeTourXml, so adding or removing an entry means changing that number too. The
// direction buttons set a move vector while pressed and put it back to 0 on release.
const Button kNavigation[7] = {
    {"in", "btn_plus.png", nullptr, nullptr, "set(movevectorz,-1);", "set(movevectorz,0);", nullptr,
     "set(blendmode,normal);"},
    {"out", "btn_minus.png", nullptr, nullptr, "set(movevectorz,+1);", "set(movevectorz,0);", nullptr,
     "set(blendmode,normal);"},
    {"left", "btn_left.png", nullptr, nullptr, "set(movevectorx,-1);", "set(movevectorx,0);", nullptr,
     "set(blendmode,normal);"},
    {"right", "btn_right.png", nullptr, nullptr, "set(movevectorx,+1);", "set(movevectorx,0);", nullptr,
     "set(blendmode,normal);"},
    {"up", "btn_up.png", nullptr, nullptr, "set(movevectory,-1);", "set(movevectory,0);", nullptr,
     "set(blendmode,normal);"},
    {"down", "btn_down.png", nullptr, nullptr, "set(movevectory,+1);", "set(movevectory,0);", nullptr,
     "set(blendmode,normal);"},
    {"home", "btn_home.png", "normal", nullptr, nullptr, nullptr, "action(looktohome);", "set(blendmode,normal);"},
};
const Button kOpenFullScreen = {"openfs", "btn_openfs.png", "screen", nullptr, nullptr, nullptr,
                                "set(fullscreen,true);", "set(blendmode,screen);"};
// Starts hidden because it shares its slot with openfs; the events element written after the two
// buttons swaps their visibility.
const Button kCloseFullScreen = {"closefs", "btn_closefs.png", "screen", "false", nullptr, nullptr,
                                 "set(fullscreen,false);", "set(blendmode,screen);"};
const Button kAutoRotation = {"autorotation", "btn_autorotation.png", "screen", nullptr, nullptr, nullptr,
                              "switch(autorotate.enabled);", "set(blendmode,screen);"};

class TourWriter
{
public:
    TourWriter(const ExportNames& names, QMap<QString, QString>& fileMap) : names(names), fileMap(fileMap) {}

    // A graphic of the skin: entered in the file map, its url written.
    QString graphic(const QString& destination, const QString& source)
    {
        // The key is relative to the data folder, while the returned url has the folder name in
        // front. Entering a destination twice keeps the later source, as QMap::insert replaces the
        // value.
        fileMap.insert(destination, source);
        return names.dataFolderName + destination;
    }

    void button(const Button& b, int x)
    {
        const QString file = QString::fromLatin1(b.graphic);
        w.empty("plugin");
        w.attribute("name", b.name);
        w.attribute("url", graphic(QStringLiteral("graphics/") + file, kResources + file));
        if (b.blendmode)
            w.attribute("blendmode", b.blendmode);
        w.attribute("keep", "true");
        if (b.visible)
            w.attribute("visible", b.visible);
        w.attribute("align", "bottom");
        w.attribute("x", x);
        w.attribute("y", "10");
        // The choice between holding and clicking: with ondown set, onclick is left out even if
        // the row has one.
        if (b.ondown)
        {
            w.attribute("ondown", b.ondown);
            w.attribute("onup", b.onup);
        }
        else
            w.attribute("onclick", b.onclick);
        w.attribute("onover", "set(blendmode,add);");
        w.attribute("onout", b.onout);
    }

    const ExportNames& names;
    QMap<QString, QString>& fileMap;
    ViewerText::Writer w;
};

// A display name as it enters the viewer's actions, the same in the list's
// action names and in each panorama's selection.
QString listName(const ORTPano* pano)
{
    return ViewerText::actionText(ViewerText::clean(pano->name()));
}
} // namespace

TourXmlResult writeTourXml(ORTProject& project, const QString& outputPath, QMap<QString, QString>& fileMap,
                           QMap<QString, QByteArray>& byteMap, SwfMovie* viewer)
{
    const ExportNames names = ExportNames::fromOutput(outputPath);
    TourWriter t(names, fileMap);
    ViewerText::Writer& w = t.w;

    w.start("krpano");
    w.attribute("version", "1.0.8");
    w.attribute("logkey", "false");

    bool flares = false;
    for (int i = 0; i < project.panos.size(); ++i)
    {
        ORTPano* pano = project.panos[i];
        pano->clampViews();
        // The key is the stem plus the position in the project, so the third panorama gets the
        // stem followed by 2. It must be set before the include and the list actions below, which
        // build their document names from it.
        pano->exportKey = names.keyStem + QString::number(i);
        pano->onLoadComplete = project.PanoList
                                   ? QStringLiteral("plugin[combobox].selectitem(%1);").arg(listName(pano))
                                   : QString();
        // One panorama with a lens flare is enough for the shared flare set to be written, once
        // for the whole tour.
        flares = flares || !pano->lensflares.isEmpty();
    }

    // First is compared, never followed, unless it is one of the panoramas:
    // a stale pointer must not bring the export down.
    if (project.First && project.panos.contains(project.First))
    {
        w.empty("include");
        w.attribute("url", project.First->exportKey + QStringLiteral(".xml"));
    }
    if (project.AutoRotation)
    {
        w.empty("autorotate");
        w.attribute("enabled", "true");
    }

    w.empty("textstyle");
    w.attribute("name", "DEFAULT");
    w.attribute("font", "Arial");
    w.attribute("fontsize", "16");
    w.attribute("textcolor", "0xFFFFFF");
    w.attribute("border", "false");
    w.attribute("background", "false");
    w.attribute("effect", "glow(0x000000,0.7,4,2);dropshadow(4,45,0x000000,4,1);");

    if (!project.logoFile.isEmpty())
    {
        const QString suffix = ViewerText::clean(QFileInfo(project.logoFile).suffix());
        w.empty("plugin");
        w.attribute("name", "logo");
        w.attribute("url", t.graphic(QStringLiteral("graphics/logo.") + suffix, project.logoFile));
        w.attribute("keep", "true");
        // With RightTop the value becomes "righttop,10,10"; for an anchor that corner() does not
        // know, the attribute is left out.
        if (const char* at = corner(project.logoPosition))
            w.attribute("autopos", QString::fromLatin1(at) + QStringLiteral(",10,10"));
        if (!project.logoLink.isEmpty())
            w.attribute("onclick", QStringLiteral("openurl(%1,_blank)")
                                       .arg(ViewerText::actionUrl(ViewerText::clean(project.logoLink))));
        else
            w.attribute("handcursor", "false");
    }

    if (flares)
    {
        w.empty("lensflareset");
        w.attribute("name", "DEFAULT");
        w.attribute("url", t.graphic(QStringLiteral("graphics/flares.jpg"),
                                     kResources + QStringLiteral("krpano_default_flares.jpg")));
    }

    // One row of buttons centred at the bottom, 40 apart; the two full-screen
    // buttons share a slot, one of them shown at a time.
    const int buttons =
        (project.Navigation ? 7 : 0) + (project.FullScreenButton ? 1 : 0) + (project.AutoRotation ? 1 : 0);
    int slot = 0;
    // Offset of slot k from the centre. With all three groups on there are 9 slots, so x runs from
    // -160 to 160; with navigation alone, from -120 to 120.
    const auto x = [&](int k) { return 40 * k - 20 * (buttons - 1); };
    if (project.Navigation)
        for (const Button& b : kNavigation)
            t.button(b, x(slot++));
    if (project.FullScreenButton)
    {
        t.button(kOpenFullScreen, x(slot));
        // Only this second button moves the slot on, matching the single place the pair has in the
        // count above.
        t.button(kCloseFullScreen, x(slot++));
        w.empty("events");
        w.attribute("onenterfullscreen", "set(plugin[openfs].visible,false); set(plugin[closefs].visible,true);");
        w.attribute("onexitfullscreen", "set(plugin[openfs].visible,true); set(plugin[closefs].visible,false);");
    }
    if (project.AutoRotation)
        t.button(kAutoRotation, x(slot++));

    if (project.PanoList)
    {
        w.empty("plugin");
        w.attribute("name", "combobox");
        w.attribute("url",
                    t.graphic(QStringLiteral("graphics/combobox.swf"), kResources + QStringLiteral("combobox.swf")));
        w.attribute("keep", "true");
        if (const char* at = corner(project.panoListPosition))
            w.attribute("align", at);
        w.attribute("x", "10");
        w.attribute("y", "10");

        // By name in UTF-16 code units; of equal names the later panorama first.
        struct Entry
        {
            QString name;
            int index;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < project.panos.size(); ++i)
            entries.push_back({listName(project.panos[i]), i});
        // The index settles equal names, so the result is fixed although std::sort is not stable:
        // two panoramas named "Hall" at 1 and 4 come out as 4, then 1.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.name != b.name ? a.name < b.name : a.index > b.index;
        });
        for (const Entry& e : entries)
        {
            w.start("action");
            w.attribute("name", QStringLiteral("combobox:") + e.name);
            // The stored index leads back to the panorama after sorting, so the action loads by
            // export key and not by name.
            w.text(QStringLiteral("loadpano(%1.xml,NULL,NULL,BLEND(1));").arg(project.panos[e.index]->exportKey));
            w.end();
        }
    }

    TourXmlResult result;
    result.document = w.finish();
    // Kept in a local because the symbol call gets a bare pointer into it, and its length must
    // count UTF-8 bytes, not characters.
    const QByteArray bytes = result.document.toUtf8();
    // When embedding, a null viewer or a failed symbol call leaves stored false and the byte map
    // untouched; the caller still gets the document text.
    if (project.EmbedXml)
        result.stored = viewer && swfSetSymbolData(viewer, "kprotect_embedded_xml",
                                                   reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                   uint32_t(bytes.size()));
    else
    {
        byteMap.insert(names.documentName, bytes);
        result.stored = true;
    }
    return result;
}
