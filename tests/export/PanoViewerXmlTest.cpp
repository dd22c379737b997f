// The panorama's viewer document and its hotspot section, read back as
// element trees: golden tables of elements and attributes in written order,
// the file map, and the mended faults (pitch sign, graphics of one file name,
// action texts, characters XML cannot carry).
#include "ExportFixtures.h"
#include "ViewerXmlCheck.h"

#include "export/ViewerText.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using viewerxml::Document;

namespace
{
::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

// Goes in front of the urls in the document but is left out of the file map's keys: the url
// tourdata/spots/hotspot_ani.swf has the key spots/hotspot_ani.swf.
const QString kPrefix = QStringLiteral("tourdata/");

using Map = QMap<QString, QString>;

// Calls at the top level of an action text: "a(x);b(y);" has two.
int Calls(const QString& action)
{
    // An opening bracket counts only at depth 0, so the smooth(...) inside a lookto(...) adds
    // nothing. A text that breaks out of its argument does add: showtext(x);openurl(y);(); gives
    // 3.
    int depth = 0, calls = 0;
    for (const QChar c : action)
    {
        if (c == QLatin1Char('('))
            calls += depth++ == 0;
        else if (c == QLatin1Char(')'))
            --depth;
    }
    return calls;
}

// GoogleTest builds a new fixture for each test, so fileMap starts empty every time. The tests set
// fields on a panorama from Sphere or Partial, pass it through Xml, and compare what the reader
// gives back, as single attributes or as whole element lines.
class PanoViewerXml : public ::testing::Test
{
protected:
    // A full sphere from a 2:1 picture; a partial one from a 3:1 picture.
    std::unique_ptr<ORTPano> Sphere(const QString& key = QStringLiteral("tour0"))
    {
        // The key becomes the folder in the panorama's urls, as in tourdata/tour0/3.jpg. With one
        // level the image element lists plain face files, and the tile size does not show up in
        // it.
        auto pano = MakePano();
        pano->exportKey = key;
        pano->levelCount = 1;
        pano->tileSize = 512;
        return pano;
    }
    std::unique_ptr<ORTPano> Partial(double hfov, double vfov, double phi)
    {
        // phi shifts the picture up or down and comes out as voffset. It also moves both vertical
        // limits, so tests of the limits have to vary it together with vfov.
        auto pano = MakePano(hfov, vfov, phi);
        pano->exportKey = QStringLiteral("tour0");
        pano->levelCount = 0;
        pano->tileSize = 512;
        return pano;
    }
    // Without a map of its own, a call adds to the fixture's fileMap. Several calls in one test
    // therefore share the names already given out, as panoramas of one export do.
    Document Xml(const ORTPano& pano, Map* map = nullptr)
    {
        const QString xml = pano.viewerXml(kPrefix, map ? map : &fileMap);
        Document d = viewerxml::Read(xml);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions that
        // return void. A document that fails to read is still returned, and the caller's checks
        // run on it.
        EXPECT_TRUE(d.ok) << d.error.toStdString();
        return d;
    }
    // The lines of the elements after the first of a name, up to the next
    // element at its depth or above.
    static QStringList Subtree(const Document& d, const QString& name, int n = 0)
    {
        QStringList out;
        // seen counts the matches from 0, hence the start at -1, and n = 0 means the first element
        // of that name. A negative depth means that element has not been reached yet. If there is
        // no such element the list stays empty, which shows up as a mismatch against the expected
        // lines.
        int seen = -1, depth = -1;
        for (const auto& e : d.elements)
        {
            if (depth < 0)
            {
                if (e.name == name && ++seen == n)
                {
                    depth = e.depth;
                    out << e.line();
                }
                continue;
            }
            // Elements come in document order, so the first one at the same depth or above ends
            // the subtree. Without this stop, later siblings would be taken for children.
            if (e.depth <= depth)
                break;
            out << e.line();
        }
        return out;
    }
    // Maps each destination, relative to the data folder, to the file or Qt resource it is copied
    // from. Tests that expect it to be empty rely on no earlier call in the same test having
    // filled it.
    Map fileMap;
};

TEST_F(PanoViewerXml, FullSphereWithDefaultViews)
{
    auto pano = Sphere();
    const Document d = Xml(*pano);
    EXPECT_EQ(d.lines(), (QStringList{
                             "krpano version=1.0.8",
                             "  events onloadcomplete=",
                             "  view fisheye=0 limitview=lookat vlookatmin=-90 vlookatmax=90 fovmin=5 fovmax=170 "
                             "fov=90 hlookat=0 vlookat=0",
                             "  autorotate horizon=0 tofov=90",
                             "  action name=looktohome | lookto(0,0,90);",
                             "  preview url=tourdata/tour0/preview.jpg",
                             "  image type=CUBE",
                             "    left url=tourdata/tour0/3.jpg",
                             "    front url=tourdata/tour0/0.jpg",
                             "    right url=tourdata/tour0/1.jpg",
                             "    back url=tourdata/tour0/2.jpg",
                             "    up url=tourdata/tour0/4.jpg",
                             "    down url=tourdata/tour0/5.jpg",
                         }));
    // The preview and the six faces are named in the document without entering the map. In these
    // tests the entries come from hotspots and their plug-ins.
    EXPECT_TRUE(fileMap.isEmpty());

    // This text is an action in itself, not an argument of one, so its brackets and semicolon must
    // come through unchanged.
    pano->onLoadComplete = QStringLiteral("plugin[combobox].selectitem(Hall);");
    EXPECT_EQ(Xml(*pano).attributesOf("events"), QStringList{"onloadcomplete=plugin[combobox].selectitem(Hall);"});
}

TEST_F(PanoViewerXml, PartialPanoramas)
{
    struct Case
    {
        // The horizontal limits are half of hfov to either side. The vertical ones are half of
        // vfov less phi, as the viewer counts pitch downwards: vfov 60 and phi 10 give -30 - 10 =
        // -40 and 30 - 10 = 20.
        double hfov, vfov, phi;
        QString limits, image;
    } cases[] = {
        {120, 60, 10, "hlookatmin=-60 hlookatmax=60 vlookatmin=-40 vlookatmax=20",
         "image type=SPHERE hfov=120 vfov=60 voffset=10"},
        // A full turn but not a full height is partial too.
        {360, 170, 0, "hlookatmin=-180 hlookatmax=180 vlookatmin=-85 vlookatmax=85",
         "image type=SPHERE hfov=360 vfov=170 voffset=0"},
        {200, 180, -5, "hlookatmin=-100 hlookatmax=100 vlookatmin=-85 vlookatmax=95",
         "image type=SPHERE hfov=200 vfov=180 voffset=-5"},
    };
    for (const Case& c : cases)
    {
        auto pano = Partial(c.hfov, c.vfov, c.phi);
        const Document d = Xml(*pano);
        EXPECT_EQ(d.attributesOf("view").join(' '),
                  "fisheye=0 limitview=range " + c.limits + " fovmin=5 fovmax=170 fov=90 hlookat=0 vlookat=0");
        EXPECT_EQ(Subtree(d, "image"), (QStringList{"  " + c.image, "    sphere url=tourdata/tour0/0.jpg"}));
    }
}

TEST_F(PanoViewerXml, FullSphereLevels)
{
    auto pano = Sphere();
    pano->FaceWidth = 3000;
    pano->levelCount = 3;
    QStringList expected{"  image type=CUBE multires=true tilesize=512 baseindex=0"};
    // The largest level comes first in the document but has the highest number. With three levels,
    // 3000 is number 2, and each halving counts down until 750 is number 0.
    const struct
    {
        int size, number;
    } levels[] = {{3000, 2}, {1500, 1}, {750, 0}};
    for (const auto& l : levels)
    {
        // One arg() call fills both %1 marks, since faces are square.
        expected << QStringLiteral("    level tiledimagewidth=%1 tiledimageheight=%1").arg(l.size);
        // The faces are listed in the document's order, left first, while the number in the url is
        // the face's own, so left is 3 and front is 0. The %v and %u are placeholders meant to
        // stay in the url; arg() replaces only marks with digits and leaves them alone.
        for (const auto& face : {std::make_pair("left", 3), std::make_pair("front", 0), std::make_pair("right", 1),
                                 std::make_pair("back", 2), std::make_pair("up", 4), std::make_pair("down", 5)})
            expected << QStringLiteral("      %1 url=tourdata/tour0/%2/%3/%v_%u.jpg")
                            .arg(QLatin1String(face.first))
                            .arg(face.second)
                            .arg(l.number);
    }
    EXPECT_EQ(Subtree(Xml(*pano), "image"), expected);

    // An odd size gains one before halving; no level count means no level.
    pano->FaceWidth = 1025;
    pano->levelCount = 2;
    const Document odd = Xml(*pano);
    // Index 1 is the second level: 1025 becomes 1026 and halves to 513, where plain integer
    // division would give 512.
    EXPECT_EQ(odd.value("level", "tiledimagewidth", 1), "513");
    // The image element keeps its multires attributes even with no level inside, so the level
    // count alone does not decide whether they are written.
    for (int count : {0, -1})
    {
        pano->levelCount = count;
        EXPECT_EQ(Subtree(Xml(*pano), "image"),
                  QStringList{"  image type=CUBE multires=true tilesize=512 baseindex=0"});
    }
}

TEST_F(PanoViewerXml, PartialLevelsHalveWidthAndHeightApart)
{
    // 120 by 40 degrees is 3:1, so a width of 2049 gives a height of 683. Each side is then made
    // even and halved by itself: 2050 / 2 = 1025 and 684 / 2 = 342. The urls have no face number,
    // as there is a single sphere picture.
    auto pano = Partial(120, 40, 0);
    pano->FaceWidth = 2049;
    pano->levelCount = 2;
    pano->tileSize = 1024;
    // Checked first and fatally: if the full size were different, the level table below would fail
    // for a reason that has nothing to do with halving.
    ASSERT_EQ(pano->sizeForWidth(2049), QSize(2049, 683));
    EXPECT_EQ(Subtree(Xml(*pano), "image"), (QStringList{
                                                 "  image type=SPHERE hfov=120 vfov=40 voffset=0 multires=true "
                                                 "tilesize=1024 baseindex=0",
                                                 "    level tiledimagewidth=2049 tiledimageheight=683",
                                                 "      sphere url=tourdata/tour0/1/%v_%u.jpg",
                                                 "    level tiledimagewidth=1025 tiledimageheight=342",
                                                 "      sphere url=tourdata/tour0/0/%v_%u.jpg",
                                             }));
}

TEST_F(PanoViewerXml, LensFlares)
{
    auto pano = Sphere();
    pano->Phi = 10;
    // Positions are fractions of the picture. ath is (x - 0.5) x 360, with a full turn added when
    // the result is below 360: x = 0 gives -180 and then 180, x = 1 gives 180 and then 540. atv is
    // (y - 0.5) x 180 less Phi, so y = 0 gives -90 - 10 = -100.
    pano->lensflares = {QPointF(0, 0.5), QPointF(0.5, 0.5), QPointF(1, 0.5), QPointF(1.5, 0.5), QPointF(0.5, 0)};
    const Document d = Xml(*pano);
    QStringList flares;
    for (const auto& e : d.named("lensflare"))
        flares << e.line();
    EXPECT_EQ(flares, (QStringList{
                          "  lensflare name=LENS0 set=DEFAULT visible=true ath=180 atv=-10",
                          "  lensflare name=LENS1 set=DEFAULT visible=true ath=360 atv=-10",
                          "  lensflare name=LENS2 set=DEFAULT visible=true ath=540 atv=-10",
                          // (1.5 - 0.5) x 360 reaches a full turn and stays as it is.
                          "  lensflare name=LENS3 set=DEFAULT visible=true ath=360 atv=-10",
                          "  lensflare name=LENS4 set=DEFAULT visible=true ath=360 atv=-100",
                      }));
}

// The model's pitch is positive up, the viewer's positive down.
TEST_F(PanoViewerXml, StartPitchIsWrittenInTheViewersSense)
{
    auto pano = Sphere();
    pano->StartYaw = 30;
    pano->StartPitch = 20;
    pano->StartFov = 70;
    const Document d = Xml(*pano);
    // The start pitch is written in three places, the view, the autorotate horizon and the home
    // action. They must agree in sign, or the panorama would open at one height and turn or return
    // to another.
    EXPECT_EQ(d.value("view", "hlookat"), "30");
    EXPECT_EQ(d.value("view", "vlookat"), "-20");
    EXPECT_EQ(d.value("autorotate", "horizon"), "-20");
    EXPECT_EQ(d.named("action").at(0).text, "lookto(30,-20,70);");
}

TEST_F(PanoViewerXml, ClampedStartViewLiesWithinTheDocumentsLimits)
{
    // A phi other than 0 is what reveals a wrong sign. With phi 40 and vfov 30 the document's
    // limits are -55 and -25, so the model's pitch must be clamped between 25 and 55; with phi 0
    // the range is symmetric and a mistake in the sign would pass.
    for (double phi : {-40.0, -10.0, 0.0, 10.0, 40.0})
        for (double vfov : {30.0, 60.0, 120.0, 170.0})
            for (double pitch : {-80.0, -30.0, 0.0, 30.0, 80.0})
                for (double fov : {20.0, 90.0})
                {
                    auto pano = Partial(120, vfov, phi);
                    pano->StartPitch = pitch;
                    pano->StartFov = fov;
                    pano->clampViews();
                    const Document d = Xml(*pano);
                    const double v = d.value("view", "vlookat").toDouble();
                    EXPECT_GE(v, d.value("view", "vlookatmin").toDouble())
                        << "phi " << phi << " vfov " << vfov << " pitch " << pitch << " fov " << fov;
                    EXPECT_LE(v, d.value("view", "vlookatmax").toDouble())
                        << "phi " << phi << " vfov " << vfov << " pitch " << pitch << " fov " << fov;
                }
}

TEST_F(PanoViewerXml, HotspotTransitions)
{
    auto owner = Sphere();
    owner->Phi = 5;
    auto target = Sphere(QStringLiteral("tour3"));
    target->StartYaw = 30;
    target->StartPitch = 20;
    target->StartFov = 90;
    // The order matters: autorotate's setting is saved in state before it is switched off, and the
    // tail puts it back last. The other way round, state would hold false and the rotation would
    // not resume.
    const QString head = "set(state,autorotate.enabled);set(autorotate.enabled,false);";
    const QString load = "loadpano(tour3.xml,null,null,BLEND(1));";
    const QString tail = "set(autorotate.enabled,state);";
    struct Case
    {
        // 361 lies outside the range of angles and stands for a value that is not set. With all
        // three unset the click just loads the target. With any set, as in the second and third
        // cases, lookat gives the arrival view, with gaps filled from the target's start view, and
        // lookto then turns to that start view.
        bool zoom;
        double yaw, pitch, fov;
        QString onclick;
    } cases[] = {
        {false, 361, 361, 361, head + load + tail},
        // Only the field of view set: the start yaw and pitch fill in.
        {false, 361, 361, 60,
         head + load + "lookat(30,-20,60);wait(blend);lookto(30,-20,89.99,smooth(100,20,50));" + tail},
        {false, -45, -10, 361,
         head + load + "lookat(-45,10,90);wait(blend);lookto(30,-20,89.99,smooth(100,20,50));" + tail},
        // Zoom to the box centre (0.5, 0.375): no full turn added, atv less Phi.
        {true, 361, 361, 361, head + "lookto(0,-27.5,10,smooth(400,20,100));" + load + tail},
    };
    for (const Case& c : cases)
    {
        // The corners are chosen so that the box centre (0.5, 0.375) differs from their average
        // (0.583, 0.333). The zoom aims at the box: (0.5 - 0.5) x 360 = 0, and (0.375 - 0.5) x 180
        // - 5 = -27.5, with the 5 from the owner's Phi.
        ORTSpot* spot = owner->addSpot(Points({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.5}}));
        spot->linkPano = target.get();
        spot->ZoomIn = c.zoom;
        spot->Yaw = c.yaw;
        spot->Pitch = c.pitch;
        spot->Fov = c.fov;
        const Document d = Xml(*owner);
        EXPECT_EQ(d.value("hotspot", "onclick"), c.onclick);
        // The owner is reused, so the spot must go: value() reads the first hotspot, which would
        // otherwise remain that of the first case.
        owner->deleteSpot(spot);
    }
}

// The view a hotspot turns to on arrival is the panorama's own start view.
TEST_F(PanoViewerXml, ArrivalViewMatchesTheTargetsStartView)
{
    for (double pitch : {-35.0, 0.0, 20.0})
    {
        auto owner = Sphere();
        auto target = Sphere(QStringLiteral("tour1"));
        target->StartPitch = pitch;
        ORTSpot* spot = owner->addSpot(Points({{0.5, 0.5}}));
        spot->linkPano = target.get();
        // A view value has to be set for the action to hold a lookto at all; with none set and no
        // zoom it ends after loading.
        spot->Fov = 50;
        const QString onclick = Xml(*owner).value("hotspot", "onclick");
        // The 7 below is the length of "lookto(". Splitting at commas puts the pitch at index 1;
        // the commas of the nested smooth(...) come later and do not shift it. The two pitches are
        // compared as text, so 0 must also be written alike in both documents.
        const int at = onclick.lastIndexOf("lookto(");
        ASSERT_GE(at, 0);
        const QStringList arguments = onclick.mid(at + 7).split(',');
        EXPECT_EQ(arguments.at(1), Xml(*target).value("view", "vlookat")) << onclick.toStdString();
    }
}

TEST_F(PanoViewerXml, PointHotspotsShareTheDefaultGraphic)
{
    auto pano = Sphere();
    pano->addSpot(Points({{0.25, 0.75}}));
    pano->addSpot(Points({{1.0, 0.0}}));
    const Document d = Xml(*pano);
    EXPECT_EQ(d.named("hotspot").at(0).line(),
              "  hotspot name=spot0 handcursor=false url=tourdata/spots/hotspot_ani.swf ath=270 atv=45");
    EXPECT_EQ(d.named("hotspot").at(1).line(),
              "  hotspot name=spot1 handcursor=false url=tourdata/spots/hotspot_ani.swf ath=540 atv=-90");
    // Both spots use the same source, so they share one entry instead of getting numbered copies.
    EXPECT_EQ(fileMap, (Map{{"spots/hotspot_ani.swf", ":/KRPano/hotspot_ani.swf"}}));
}

TEST_F(PanoViewerXml, PolygonColoursAndPoints)
{
    struct Case
    {
        // The colour's own alpha goes into the separate alpha attributes, and the top byte of the
        // hex value is ff in each case. The fill has a quarter of the border's alpha: 128 / 255 =
        // 0.501961 for the border and 0.12549 for the fill.
        QColor colour;
        bool always;
        QString attributes;
    } cases[] = {
        {QColor(255, 255, 255, 255), true,
         "bordercolor=0xffffffff borderalpha=1 fillcolor=0xffffffff fillalpha=0.25 bordercolorhover=0xffffffff "
         "borderalphahover=1 fillcolorhover=0xffffffff fillalphahover=0.25"},
        {QColor(10, 20, 30, 128), true,
         "bordercolor=0xff0a141e borderalpha=0.501961 fillcolor=0xff0a141e fillalpha=0.12549 "
         "bordercolorhover=0xff0a141e borderalphahover=0.501961 fillcolorhover=0xff0a141e fillalphahover=0.12549"},
        // Shown only under the pointer: the hover attributes alone.
        {QColor(255, 0, 0, 0), false,
         "bordercolorhover=0xffff0000 borderalphahover=0 fillcolorhover=0xffff0000 fillalphahover=0"},
    };
    for (const Case& c : cases)
    {
        auto pano = Sphere();
        ORTSpot* spot = pano->addSpot(Points({{0.25, 0.5}, {1.5, 0.5}, {1.6, 0.25}}));
        spot->Color = c.colour;
        spot->AlwaysVisible = c.always;
        EXPECT_EQ(Subtree(Xml(*pano), "hotspot"), (QStringList{
                                                      "  hotspot name=spot0 handcursor=false " + c.attributes,
                                                      "    point ath=270 atv=0",
                                                      "    point ath=360 atv=0",
                                                      "    point ath=396 atv=-45",
                                                  }));
    }
    // Polygons are drawn from their points and need no graphic file.
    EXPECT_TRUE(fileMap.isEmpty());
}

TEST_F(PanoViewerXml, ClickActionsByLinkKind)
{
    struct Case
    {
        // 7 is outside the kinds handled here: the spot gets neither a click action nor
        // handcursor=false, so the graphic's url moves up to second place, right after the name.
        int kind;
        QString click;
    } cases[] = {
        {0, "handcursor=false"},
        {1, "onclick=openurl(http://example.org/a?b=1&c=2);"},
        {2, "onclick=set(plugin[html0].visible,true);tween(plugin[html0].alpha, 1);"},
        {3, "onclick=set(plugin[object0].visible,true);tween(plugin[object0].alpha, 1);"},
        {7, ""},
    };
    for (const Case& c : cases)
    {
        auto pano = Sphere();
        ORTSpot* spot = pano->addSpot(Points({{0.5, 0.5}}));
        spot->url = "http://example.org/a?b=1&c=2";
        spot->urlType = ORTSpot::UrlType(c.kind);
        const QStringList attributes = Xml(*pano).attributesOf("hotspot");
        EXPECT_EQ(attributes.at(1), c.click.isEmpty() ? "url=tourdata/spots/hotspot_ani.swf" : c.click)
            << "kind " << c.kind;
    }
}

// Html and object plug-ins follow their hotspot; what a click opens and every
// file the section refers to enter the file map.
TEST_F(PanoViewerXml, HtmlAndObjectPlugins)
{
    auto pano = Sphere();
    ORTSpot* html = pano->addSpot(Points({{0.5, 0.5}}));
    html->url = "/pages/info.html";
    html->urlType = ORTSpot::Html;
    ORTSpot* object = pano->addSpot(Points({{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}}));
    object->url = "/media/clip.SWF";
    object->urlType = ORTSpot::ObjectFile;
    object->embeddedPosition = 1;
    object->embeddedWidth = 320;
    object->embeddedHeight = 200;
    object->Tooltip = "Look";
    object->AlwaysVisible = false;
    ORTSpot* bare = pano->addSpot(Points({{0.25, 0.5}}));
    bare->url = "/media/noSuffix";
    bare->urlType = ORTSpot::ObjectFile;
    bare->embeddedPosition = 0;
    bare->Object = "/art/flag.png";
    // A size of 0 falls back to 40% in the html plug-in, as the expected width shows.
    html->embeddedWidth = 0;

    const Document d = Xml(*pano);
    QStringList section;
    bool inSection = false;
    // The flag stays true from the first hotspot on, so everything after it is collected, plug-ins
    // and data included. This also checks that each plug-in comes right after its own hotspot.
    for (const auto& e : d.elements)
        if ((inSection |= e.name == "hotspot"))
            section << e.line();
    EXPECT_EQ(section,
              (QStringList{
                  "  hotspot name=spot0 onclick=set(plugin[html0].visible,true);tween(plugin[html0].alpha, 1); "
                  "url=tourdata/spots/hotspot_ani.swf ath=360 atv=0",
                  "  data name=htmldata0",
                  "    p align=right",
                  "      font face=Arial",
                  "        a href=event:tween(alpha, 0);delayedcall(0.5,set(visible,false));",
                  "          b | X",
                  "    include url=/pages/info.html",
                  "  plugin name=html0 url=tourdata/graphics/textfield.swf html=data:htmldata0 visible=false alpha=0 "
                  "align=center width=40% height=40% bordercolor=0xFFFFFF",
                  "  hotspot name=spot1 onclick=set(plugin[object1].visible,true);tween(plugin[object1].alpha, 1); "
                  "bordercolorhover=0xffffffff borderalphahover=1 fillcolorhover=0xffffffff fillalphahover=0.25 "
                  "onhover=showtext(Look);",
                  "    point ath=360 atv=0",
                  "    point ath=396 atv=0",
                  "    point ath=396 atv=18",
                  "  plugin name=object1 url=tourdata/tour0/object1.SWF visible=false align=righttop x=10 y=10 alpha=0 "
                  "onclick=tween(alpha, 0);delayedcall(0.5,set(visible,false)); width=320 height=200 "
                  "onhover=showtext(Look);",
                  "  hotspot name=spot2 onclick=set(plugin[object2].visible,true);tween(plugin[object2].alpha, 1); "
                  "url=tourdata/spots/flag.png ath=270 atv=0",
                  "  plugin name=object2 url=tourdata/tour0/object2. visible=false alpha=0 "
                  "onclick=tween(alpha, 0);delayedcall(0.5,set(visible,false));",
              }));
    // Spot graphics go to the common spots folder, while opened objects go under the panorama's
    // key and are named by the spot's index, keeping the case of their suffix. The html page has
    // no entry here; the include element carries its path as given.
    EXPECT_EQ(fileMap, (Map{
                           {"spots/hotspot_ani.swf", ":/KRPano/hotspot_ani.swf"},
                           {"spots/flag.png", "/art/flag.png"},
                           {"graphics/textfield.swf", ":/KRPano/textfield.swf"},
                           {"tour0/object1.SWF", "/media/clip.SWF"},
                           {"tour0/object2.", "/media/noSuffix"},
                       }));
}

TEST_F(PanoViewerXml, EmbeddedPositions)
{
    const QString corner = " x=10 y=10";
    // Indexed by embeddedPosition. Corners 1, 3, 4 and 6 get an offset of 10 from both edges, 8 is
    // centred without one, and the others write no alignment at all.
    const QString expected[10] = {"",
                                  " align=righttop" + corner,
                                  "",
                                  " align=lefttop" + corner,
                                  " align=rightbottom" + corner,
                                  "",
                                  " align=leftbottom" + corner,
                                  "",
                                  " align=center",
                                  ""};
    for (int position = 0; position < 10; ++position)
    {
        auto pano = Sphere();
        ORTSpot* html = pano->addSpot(Points({{0.5, 0.5}}));
        html->urlType = ORTSpot::Html;
        html->embeddedPosition = position;
        // One size set and one at 0 shows that each falls back by itself: width=300 stays beside
        // height=40%.
        html->embeddedWidth = 300;
        html->embeddedHeight = 0;
        ORTSpot* object = pano->addSpot(Points({{0.5, 0.5}}));
        object->url = "/m/a.png";
        object->urlType = ORTSpot::ObjectFile;
        object->embeddedPosition = position;
        const Document d = Xml(*pano);
        EXPECT_EQ(d.attributesOf("plugin", 0).join(' '),
                  "name=html0 url=tourdata/graphics/textfield.swf html=data:htmldata0 visible=false alpha=0"
                      + expected[position] + " width=300 height=40% bordercolor=0xFFFFFF")
            << "position " << position;
        EXPECT_EQ(d.attributesOf("plugin", 1).join(' '),
                  "name=object1 url=tourdata/tour0/object1.png visible=false" + expected[position]
                      + " alpha=0 onclick=tween(alpha, 0);delayedcall(0.5,set(visible,false));")
            << "position " << position;
    }
}

// Graphics of one file name from different folders keep apart.
TEST_F(PanoViewerXml, GraphicsOfOneFileNameGetTheirOwnNames)
{
    auto pano = Sphere();
    // The third path is the first file spelled differently, so it must reuse flag.png and not take
    // a number. The number goes before the suffix, or at the end where there is none, as in
    // mark_1.
    for (const char* object : {"/one/flag.png", "/two/flag.png", "/one/../one/flag.png", "/one/mark", "/two/mark"})
        pano->addSpot(Points({{0.5, 0.5}}))->Object = object;
    const Document d = Xml(*pano);
    QStringList urls;
    for (int i = 0; i < int(d.named("hotspot").size()); ++i)
        urls << d.value("hotspot", "url", i);
    EXPECT_EQ(urls, (QStringList{"tourdata/spots/flag.png", "tourdata/spots/flag_1.png", "tourdata/spots/flag.png",
                                 "tourdata/spots/mark", "tourdata/spots/mark_1"}));

    // The map is the export's, shared by the panoramas: a third flag.png
    // elsewhere takes the first free name.
    auto other = Sphere(QStringLiteral("tour1"));
    other->addSpot(Points({{0.5, 0.5}}))->Object = "/three/flag.png";
    other->addSpot(Points({{0.5, 0.5}}))->Object = "/two/flag.png";
    const Document d2 = Xml(*other);
    EXPECT_EQ(d2.value("hotspot", "url", 0), "tourdata/spots/flag_2.png");
    EXPECT_EQ(d2.value("hotspot", "url", 1), "tourdata/spots/flag_1.png");
    // The first entry holds the later spelling of its path: using a graphic again rewrites the
    // source under the same destination.
    EXPECT_EQ(fileMap, (Map{
                           {"spots/flag.png", "/one/../one/flag.png"},
                           {"spots/flag_1.png", "/two/flag.png"},
                           {"spots/flag_2.png", "/three/flag.png"},
                           {"spots/mark", "/one/mark"},
                           {"spots/mark_1", "/two/mark"},
                       }));
}

// A tooltip or URL cannot end its action and start another.
TEST_F(PanoViewerXml, ActionTextsStayInsideTheirArgument)
{
    auto pano = Sphere();
    ORTSpot* spot = pano->addSpot(Points({{0.5, 0.5}}));
    spot->Tooltip = "x);openurl(http://evil/);(";
    spot->url = "http://e/a,b(c);d";
    spot->urlType = ORTSpot::Url;
    ORTSpot* object = pano->addSpot(Points({{0.5, 0.5}}));
    object->Tooltip = "it's \"fine\", really; (ok)";
    object->url = "/m/a.png";
    object->urlType = ORTSpot::ObjectFile;
    const Document d = Xml(*pano);

    // The two kinds of text are protected differently. A url has its commas, brackets and
    // semicolons percent-encoded, so it still leads to the same address, while a tooltip gets
    // other characters in their place, because it is shown to the reader as it is.
    const QString onclick = d.value("hotspot", "onclick");
    const QString onhover = d.value("hotspot", "onhover");
    EXPECT_EQ(onclick, "openurl(http://e/a%2Cb%28c%29%3Bd);");
    EXPECT_EQ(onhover, QString::fromUtf8("showtext(x\xEF\xBC\x89\xEF\xBC\x9Bopenurl\xEF\xBC\x88http://evil/"
                                         "\xEF\xBC\x89\xEF\xBC\x9B\xEF\xBC\x88);"));
    // Unchanged, the first tooltip would count 3 calls: showtext, openurl and the last bare
    // bracket. The url's brackets are balanced and would count 1 either way, so for it the exact
    // comparison above is the real check.
    EXPECT_EQ(Calls(onclick), 1);
    EXPECT_EQ(Calls(onhover), 1);
    EXPECT_EQ(Calls(d.value("hotspot", "onhover", 1)), 1);
    EXPECT_EQ(Calls(d.value("plugin", "onhover")), 1);
    EXPECT_EQ(d.value("plugin", "onhover"),
              QString::fromUtf8("showtext(it\xE2\x80\x99s \xE2\x80\x9D"
                                "fine\xE2\x80\x9D\xEF\xBC\x8C really\xEF\xBC\x9B \xEF\xBC\x88ok\xEF\xBC\x89);"));
}

// Hostile texts and numbers still give a document every XML reader accepts.
TEST_F(PanoViewerXml, HostileInputGivesAWellFormedDocument)
{
    // The "y" keeps the two surrogates apart; side by side they would form a valid pair. Alone,
    // neither may appear in XML, and the same goes for character 1 and 0xFFFE.
    const QString hostile =
        QString("& < > \" ' \t x") + QChar(1) + QChar(0xFFFE) + QChar(0xD800) + "y" + QChar(0xDC00);
    // 1 MB in every text; the key and the prefix, which every url repeats,
    // carry the characters alone to keep the document small.
    const QString nasty = hostile + QString(1 << 20, QLatin1Char('z'));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (bool full : {true, false})
    {
        // Both image forms are covered, the cube with levels of a face width of 0 and the sphere
        // with angles that are not finite. The checks below ask for a well-formed document, not
        // for sensible numbers.
        auto pano = full ? Sphere() : Partial(nan, inf, -inf);
        pano->exportKey = hostile;
        pano->onLoadComplete = nasty;
        pano->StartYaw = nan;
        pano->StartPitch = -inf;
        pano->StartFov = inf;
        pano->MinFov = nan;
        pano->FaceWidth = 0;
        pano->levelCount = full ? 2 : -1;
        pano->lensflares = {QPointF(nan, inf)};
        for (int kind = 0; kind <= 3; ++kind)
        {
            QPolygonF points;
            // Kinds 0 and 2 keep an empty polygon, kind 1 gets a single point that is not finite,
            // and kind 3 gets 10000 points, with fmod spreading their heights between 0 and 1.
            if (kind == 3)
                for (int i = 0; i < 10000; ++i)
                    points << QPointF(i / 10000.0, std::fmod(i * 0.37, 1.0));
            ORTSpot* spot = pano->addSpot(kind == 1 ? Points({{nan, -inf}}) : points);
            spot->urlType = ORTSpot::UrlType(kind);
            // The control character sits inside the suffix because an object's destination name
            // takes its suffix from the url, so it could reach the file map as well as the
            // document.
            spot->url = nasty + ".sw" + QChar(2) + "f";
            spot->Tooltip = nasty;
            spot->Object = kind == 1 ? nasty : QString();
            spot->Color = QColor(1, 2, 3, 4);
        }
        // A link to the panorama itself, so the arrival view is also filled from start values that
        // are not finite. Its polygon is empty, which leaves the zoom without any points to take a
        // centre from.
        ORTSpot* link = pano->addSpot(QPolygonF());
        link->linkPano = pano.get();
        link->ZoomIn = true;
        link->Pitch = nan;

        Map map;
        // Called directly and not through Xml, which would use the plain prefix and the shared
        // map; here the prefix itself is hostile and the map is new for each round.
        const QString xml = pano->viewerXml(hostile, &map);
        EXPECT_TRUE(viewerxml::Read(xml).ok) << viewerxml::Read(xml).error.toStdString();
        EXPECT_EQ(viewerxml::Xmllint(xml), QString());
        // Cleaning a key a second time must change nothing, which shows that no forbidden
        // character was left in a destination name.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            EXPECT_EQ(it.key(), ViewerText::clean(it.key())) << "file map destinations are clean too";
    }
}
} // namespace
