// The tour document step: golden element tables per option combination, the
// panoramas' keys and load actions, the file map and where the document is
// stored, and the mended faults (action texts, keys, a First outside the
// project, characters XML cannot carry).
#include "ExportFixtures.h"
#include "StandIns.h"
#include "SwfWalker.h"
#include "ViewerXmlCheck.h"

#include "export/SwfMovie.h"
#include "export/TourXml.h"
#include "export/ViewerText.h"
#include "model/ORTProject.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>

using viewerxml::Document;

namespace
{
::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

using Map = QMap<QString, QString>;
using Bytes = QMap<QString, QByteArray>;

// The expected strings follow the form Document::lines() gives: the element's name, then its
// attributes as name=value in written order. Children of the root carry two leading spaces and the
// root carries none, so the spacing is part of each comparison.
const QString kRoot = "krpano version=1.0.8 logkey=false";
// Expected even with every option off and with no panoramas at all, which is why the shorter tests
// list it too.
const QString kTextStyle = "  textstyle name=DEFAULT font=Arial fontsize=16 textcolor=0xFFFFFF border=false "
                           "background=false effect=glow(0x000000,0.7,4,2);dropshadow(4,45,0x000000,4,1);";
// The two handlers swap which of openfs and closefs is visible. That is why the pair can share one
// slot in the row, with closefs starting out hidden.
const QString kEvents = "  events onenterfullscreen=set(plugin[openfs].visible,false); set(plugin[closefs].visible,true); "
                        "onexitfullscreen=set(plugin[openfs].visible,true); set(plugin[closefs].visible,false);";

// The button table, as the tour's skin defines it.
struct ButtonRow
{
    const char* name;
    const char* graphic;
    // An empty string here or in visible means the attribute is left out of the expected line, not
    // written with an empty value.
    const char* blendmode;
    const char* visible;
    const char* press;  // ondown and onup, or onclick
    // The blend mode put back when the pointer leaves, since onover sets it to add. It equals
    // blendmode where that is given and is "normal" for the rows that leave it blank.
    const char* onout;
};
// Rows are looked up by name, so their order here has no effect; the order of the buttons in a
// document is stated by each test's own list.
const ButtonRow kButtons[] = {
    {"in", "btn_plus.png", "", "", "ondown=set(movevectorz,-1); onup=set(movevectorz,0);", "normal"},
    {"out", "btn_minus.png", "", "", "ondown=set(movevectorz,+1); onup=set(movevectorz,0);", "normal"},
    {"left", "btn_left.png", "", "", "ondown=set(movevectorx,-1); onup=set(movevectorx,0);", "normal"},
    {"right", "btn_right.png", "", "", "ondown=set(movevectorx,+1); onup=set(movevectorx,0);", "normal"},
    {"up", "btn_up.png", "", "", "ondown=set(movevectory,-1); onup=set(movevectory,0);", "normal"},
    {"down", "btn_down.png", "", "", "ondown=set(movevectory,+1); onup=set(movevectory,0);", "normal"},
    {"home", "btn_home.png", "normal", "", "onclick=action(looktohome);", "normal"},
    {"openfs", "btn_openfs.png", "screen", "", "onclick=set(fullscreen,true);", "screen"},
    {"closefs", "btn_closefs.png", "screen", "false", "onclick=set(fullscreen,false);", "screen"},
    {"autorotation", "btn_autorotation.png", "screen", "", "onclick=switch(autorotate.enabled);", "screen"},
};

// Builds the line expected for one button at offset x, with data as the folder prefix including
// its slash. ButtonLine("closefs", 120) gives blendmode=screen, then keep=true, visible=false,
// align=bottom x=120 y=10, the onclick, and an onout that returns to screen. The attribute order
// must match the document's, because whole lines are compared.
QString ButtonLine(const QString& name, int x, const QString& data = "tourdata/")
{
    for (const ButtonRow& b : kButtons)
        if (name == b.name)
            return QStringLiteral("  plugin name=%1 url=%2graphics/%3").arg(name, data, b.graphic)
                   + (*b.blendmode ? QStringLiteral(" blendmode=") + b.blendmode : QString()) + " keep=true"
                   + (*b.visible ? QStringLiteral(" visible=") + b.visible : QString())
                   + QStringLiteral(" align=bottom x=%1 y=10 ").arg(x) + b.press
                   + " onover=set(blendmode,add); onout=set(blendmode," + b.onout + ");";
    // A mistyped name yields text that matches no plugin line, so the comparison fails and shows
    // the name.
    return "no such button " + name;
}

// Each test gets a fresh project and fresh maps, but several Write calls within one test share
// them: what one call stored in fileMap or byteMap is not cleared by the fixture before the next.
class TourXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallZlib();
        // With embedding off the document is stored in byteMap and no viewer movie is needed, so
        // Write can pass null. The embedding test turns this back on.
        project.EmbedXml = false;
    }

    // Releases the panorama from its smart pointer before handing it to the project, so the
    // fixture does not delete it. The returned pointer is for setting further fields. The order of
    // Add calls matters, because export keys are numbered by position in the project.
    ORTPano* Add(const QString& name, double hfov = 360, double vfov = 180)
    {
        ORTPano* pano = MakePano(hfov, vfov).release();
        pano->Name = name;
        project.addPano(pano);
        return pano;
    }

    // Runs the step under test and parses its document back. A document that does not parse is
    // reported as a failure without stopping the test, so the later checks still run. The raw text
    // and the stored flag stay in result until the next call.
    Document Write(const QString& output = "/tours/tour.swf", SwfMovie* viewer = nullptr)
    {
        result = writeTourXml(project, output, fileMap, byteMap, viewer);
        Document d = viewerxml::Read(result.document);
        EXPECT_TRUE(d.ok) << d.error.toStdString();
        return d;
    }

    ORTProject project;
    // Path below the tour's data folder, mapped to the source to copy: a path on disk for the
    // logo, a ":/KRPano/" resource for the rest.
    Map fileMap;
    // Name of a generated file, mapped to its contents.
    Bytes byteMap;
    TourXmlResult result;
};

TEST_F(TourXml, AllOptionsOff)
{
    // Both panoramas get a key, tour0 and tour1, though just the first is included; the key
    // depends on the place in the list and not on being First.
    ORTPano* first = Add("Hall");
    Add("Attic");
    project.First = first;
    const Document d = Write();
    EXPECT_EQ(d.lines(), (QStringList{kRoot, "  include url=tour0.xml", kTextStyle}));
    EXPECT_TRUE(fileMap.isEmpty());
    EXPECT_EQ(project.panos[0]->exportKey, "tour0");
    EXPECT_EQ(project.panos[1]->exportKey, "tour1");
    EXPECT_EQ(project.panos[0]->onLoadComplete, "");
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(byteMap.keys(), QStringList{"tour.xml"});
    EXPECT_EQ(byteMap.value("tour.xml"), result.document.toUtf8());
}

TEST_F(TourXml, AllOptionsOn)
{
    // Attic is added second but is First, so the include names tour1.xml while the keys keep the
    // project's order. The list below is sorted by name instead, which puts Attic ahead of Hall.
    Add("Hall");
    ORTPano* attic = Add("Attic");
    attic->lensflares << QPointF(0.5, 0.5);
    project.First = attic;
    project.Navigation = project.FullScreenButton = project.AutoRotation = project.PanoList = true;
    project.logoFile = "/art/logo.png";
    project.logoLink = "http://example.org/";
    const Document d = Write();
    // Nine slots 40 apart run from -160 to 160; openfs and closefs both stand at 120. Comparing
    // the full list also fixes the order of the elements and rules out extra ones.
    EXPECT_EQ(d.lines(),
              (QStringList{
                  kRoot,
                  "  include url=tour1.xml",
                  "  autorotate enabled=true",
                  kTextStyle,
                  "  plugin name=logo url=tourdata/graphics/logo.png keep=true autopos=rightbottom,10,10 "
                  "onclick=openurl(http://example.org/,_blank)",
                  "  lensflareset name=DEFAULT url=tourdata/graphics/flares.jpg",
                  ButtonLine("in", -160),
                  ButtonLine("out", -120),
                  ButtonLine("left", -80),
                  ButtonLine("right", -40),
                  ButtonLine("up", 0),
                  ButtonLine("down", 40),
                  ButtonLine("home", 80),
                  ButtonLine("openfs", 120),
                  ButtonLine("closefs", 120),
                  kEvents,
                  ButtonLine("autorotation", 160),
                  "  plugin name=combobox url=tourdata/graphics/combobox.swf keep=true align=righttop x=10 y=10",
                  "  action name=combobox:Attic | loadpano(tour1.xml,NULL,NULL,BLEND(1));",
                  "  action name=combobox:Hall | loadpano(tour0.xml,NULL,NULL,BLEND(1));",
              }));
    EXPECT_EQ(project.panos[0]->onLoadComplete, "plugin[combobox].selectitem(Hall);");
    EXPECT_EQ(project.panos[1]->onLoadComplete, "plugin[combobox].selectitem(Attic);");

    // The keys leave out the "tourdata/" prefix that the document's URLs carry. The whole map is
    // compared, so a file that is missing or not needed fails the test.
    Map expected{{"graphics/logo.png", "/art/logo.png"},
                 {"graphics/flares.jpg", ":/KRPano/krpano_default_flares.jpg"},
                 {"graphics/combobox.swf", ":/KRPano/combobox.swf"}};
    for (const char* g : {"btn_plus.png", "btn_minus.png", "btn_left.png", "btn_right.png", "btn_up.png",
                          "btn_down.png", "btn_home.png", "btn_openfs.png", "btn_closefs.png", "btn_autorotation.png"})
        expected.insert(QStringLiteral("graphics/") + g, QStringLiteral(":/KRPano/") + g);
    EXPECT_EQ(fileMap, expected);
}

// The row of buttons by the options on: slots 40 apart, centred.
TEST_F(TourXml, ButtonRows)
{
    // The leftmost slot is at -(n - 1) * 20: seven buttons start at -120, two at -20 and a single
    // one at 0. The openfs and closefs pair counts as one slot.
    struct Case
    {
        bool navigation, fullScreen, autoRotation;
        QStringList lines;
        // In ascending order, because QMap::keys() returns them sorted.
        QStringList graphics;
    } cases[] = {
        {true, false, false,
         {ButtonLine("in", -120), ButtonLine("out", -80), ButtonLine("left", -40), ButtonLine("right", 0),
          ButtonLine("up", 40), ButtonLine("down", 80), ButtonLine("home", 120)},
         {"btn_down.png", "btn_home.png", "btn_left.png", "btn_minus.png", "btn_plus.png", "btn_right.png",
          "btn_up.png"}},
        {false, true, true,
         {"  autorotate enabled=true", ButtonLine("openfs", -20), ButtonLine("closefs", -20), kEvents,
          ButtonLine("autorotation", 20)},
         {"btn_autorotation.png", "btn_closefs.png", "btn_openfs.png"}},
        {false, true, false,
         {ButtonLine("openfs", 0), ButtonLine("closefs", 0), kEvents},
         {"btn_closefs.png", "btn_openfs.png"}},
        {false, false, true, {"  autorotate enabled=true", ButtonLine("autorotation", 0)}, {"btn_autorotation.png"}},
    };
    for (const Case& c : cases)
    {
        project.First = nullptr;
        // Just the first case adds a panorama; the later ones reuse it, so its key and the include
        // stay tour0.
        if (project.panos.isEmpty())
            project.First = Add("Hall");
        project.First = project.panos[0];
        project.Navigation = c.navigation;
        project.FullScreenButton = c.fullScreen;
        project.AutoRotation = c.autoRotation;
        // Without this the graphics of the previous case would still be in the map and fail the
        // key comparison.
        fileMap.clear();
        QStringList lines = Write().lines();
        // Everything but the root, the include and the text style.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.takeFirst(), kRoot);
        EXPECT_EQ(lines.takeFirst(), "  include url=tour0.xml");
        // Removed by value and not by position, since autorotate comes before the text style when
        // it is on.
        lines.removeAll(kTextStyle);
        EXPECT_EQ(lines, c.lines);
        QStringList graphics;
        for (const QString& g : c.graphics)
            graphics << "graphics/" + g;
        EXPECT_EQ(fileMap.keys(), graphics);
        // mid(9) drops the nine characters of "graphics/", leaving the bare file name that the
        // resource path ends in.
        for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it)
            EXPECT_EQ(it.value(), ":/KRPano/" + it.key().mid(9));
    }
}

TEST_F(TourXml, LogoAndListPositions)
{
    // Indexed by the position setting. Only 1, 3, 4 and 6 name a corner; for the others the null
    // entry means that autopos or align is left out altogether.
    const char* corners[10] = {nullptr, "righttop", nullptr, "lefttop", "rightbottom",
                               nullptr, "leftbottom", nullptr, nullptr, nullptr};
    project.logoFile = "/art/Logo.PNG";
    project.PanoList = true;
    for (int position = 0; position < 10; ++position)
    {
        project.logoPosition = position;
        project.panoListPosition = position;
        const Document d = Write();
        const QString at = corners[position] ? QString::fromLatin1(corners[position]) : QString();
        // The copied logo is always called "logo" but keeps its suffix as spelled: Logo.PNG
        // becomes logo.PNG. With no link set, handcursor=false stands where onclick would.
        EXPECT_EQ(d.attributesOf("plugin", 0).join(' '),
                  "name=logo url=tourdata/graphics/logo.PNG keep=true"
                      + (at.isEmpty() ? QString() : " autopos=" + at + ",10,10") + " handcursor=false")
            << "position " << position;
        EXPECT_EQ(d.attributesOf("plugin", 1).join(' '),
                  "name=combobox url=tourdata/graphics/combobox.swf keep=true"
                      + (at.isEmpty() ? QString() : " align=" + at) + " x=10 y=10")
            << "position " << position;
    }
    EXPECT_EQ(fileMap.value("graphics/logo.PNG"), "/art/Logo.PNG");

    // A logo without a suffix keeps the dot; a link replaces the hand cursor.
    fileMap.clear();
    project.logoFile = "/art/logo";
    project.logoLink = "https://example.org/home";
    project.logoPosition = 6;
    const Document d = Write();
    EXPECT_EQ(d.attributesOf("plugin", 0).join(' '),
              "name=logo url=tourdata/graphics/logo. keep=true autopos=leftbottom,10,10 "
              "onclick=openurl(https://example.org/home,_blank)");
    EXPECT_EQ(fileMap.value("graphics/logo."), "/art/logo");
}

TEST_F(TourXml, EmptyProjectAndNoFirst)
{
    // With no panoramas the list's plugin is still written, just without any actions. In the
    // second half a panorama exists but First is unset, so there is no include either.
    project.PanoList = true;
    EXPECT_EQ(Write().lines(),
              (QStringList{kRoot, kTextStyle,
                           "  plugin name=combobox url=tourdata/graphics/combobox.swf keep=true align=righttop x=10 "
                           "y=10"}));
    Add("Hall");
    project.PanoList = false;
    EXPECT_EQ(Write().lines(), (QStringList{kRoot, kTextStyle}));
}

TEST_F(TourXml, NamesFromTheOutputPath)
{
    Add("Hall")->lensflares << QPointF(0.1, 0.1);
    Add("Attic");
    project.First = project.panos[1];
    project.Navigation = true;
    // The two names are cut differently. Keys and the document stop at the first dot, giving my0
    // and my.xml; the data folder drops just the last suffix, giving my.tour plus "data".
    const Document d = Write("/tours/my.tour.swf");
    EXPECT_EQ(project.panos[0]->exportKey, "my0");
    EXPECT_EQ(project.panos[1]->exportKey, "my1");
    EXPECT_EQ(d.value("include", "url"), "my1.xml");
    EXPECT_EQ(d.value("lensflareset", "url"), "my.tourdata/graphics/flares.jpg");
    EXPECT_EQ(d.named("plugin").at(0).line(), ButtonLine("in", -120, "my.tourdata/"));
    EXPECT_EQ(byteMap.keys(), QStringList{"my.xml"});
}

TEST_F(TourXml, PanoramaListOrderAndLoadActions)
{
    for (const char* name : {"hall", "Hall", "9", "10", "Hall", "Attic"})
        Add(name);
    project.PanoList = true;
    const Document d = Write();
    QStringList actions;
    for (const auto& e : d.named("action"))
        actions << e.line();
    // The names sort as text and by case: "10" comes before "9", and "Hall" before "hall". Of the
    // two equal names the one added later, tour4, comes first.
    EXPECT_EQ(actions, (QStringList{
                           "  action name=combobox:10 | loadpano(tour3.xml,NULL,NULL,BLEND(1));",
                           "  action name=combobox:9 | loadpano(tour2.xml,NULL,NULL,BLEND(1));",
                           "  action name=combobox:Attic | loadpano(tour5.xml,NULL,NULL,BLEND(1));",
                           "  action name=combobox:Hall | loadpano(tour4.xml,NULL,NULL,BLEND(1));",
                           "  action name=combobox:Hall | loadpano(tour1.xml,NULL,NULL,BLEND(1));",
                           "  action name=combobox:hall | loadpano(tour0.xml,NULL,NULL,BLEND(1));",
                       }));
    EXPECT_EQ(project.panos[3]->onLoadComplete, "plugin[combobox].selectitem(10);");

    // The picture's base name stands in for an empty name.
    project.panos[5]->Name.clear();
    Write();
    EXPECT_EQ(project.panos[5]->onLoadComplete,
              "plugin[combobox].selectitem(" + QFileInfo(project.panos[5]->File).baseName() + ");");

    // The earlier writes left load actions on the panoramas. With the list off they must be
    // emptied, or they would select an entry in a combobox that is not there.
    project.PanoList = false;
    Write();
    for (ORTPano* pano : project.panos)
        EXPECT_EQ(pano->onLoadComplete, "");
}

TEST_F(TourXml, OneLensFlareAnywhereDefinesTheSet)
{
    Add("Hall");
    Add("Attic");
    EXPECT_TRUE(Write().named("lensflareset").empty());
    EXPECT_TRUE(fileMap.isEmpty());
    // The flare is on the second panorama, and First is unset, so the set cannot depend on the
    // included panorama alone.
    project.panos[1]->lensflares << QPointF(0.9, 0.2);
    EXPECT_EQ(Write().attributesOf("lensflareset").join(' '), "name=DEFAULT url=tourdata/graphics/flares.jpg");
    EXPECT_EQ(fileMap, (Map{{"graphics/flares.jpg", ":/KRPano/krpano_default_flares.jpg"}}));
}

// With the XML embedded the document goes into the viewer SWF only.
TEST_F(TourXml, EmbeddedDocumentIsTheSymbolsData)
{
    Add("Hall");
    project.EmbedXml = true;
    const std::vector<uint8_t> flash = StandIn("flash.swf");
    ASSERT_FALSE(flash.empty());
    SwfMovie* movie = swfOpen(flash.data(), uint32_t(flash.size()));
    ASSERT_NE(movie, nullptr);
    Write("/tours/tour.swf", movie);
    EXPECT_TRUE(result.stored);
    EXPECT_TRUE(byteMap.isEmpty());

    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(swfGetData(movie, &data, &length));
    const swftest::File file = swftest::Read(data, length);
    ASSERT_TRUE(file.ok) << file.error;
    // The stand-in binds "kprotect_embedded_xml" to data id 1.
    QByteArray embedded;
    // Tag 87 holds a two-byte id and four more bytes before the data, hence the offset of 6. The
    // data is a zlib stream. If no tag matches, embedded stays empty and the comparison after the
    // loop fails.
    for (const swftest::Tag& tag : file.tags)
        if (tag.code == 87 && tag.body.size() > 6 && swftest::Le(tag.body.data(), 2) == 1)
        {
            bool ok = false;
            const swftest::Bytes inflated = swftest::Inflate(tag.body.data() + 6, tag.body.size() - 6, &ok);
            EXPECT_TRUE(ok);
            embedded = QByteArray(reinterpret_cast<const char*>(inflated.data()), int(inflated.size()));
        }
    EXPECT_EQ(embedded, result.document.toUtf8());
    swfFree(movie);

    // No movie to carry it: reported, not lost silently.
    Write("/tours/tour.swf", nullptr);
    EXPECT_FALSE(result.stored);
}

// Names and links cannot end their action; the list still selects.
TEST_F(TourXml, ActionTextsStayInsideTheirArgument)
{
    // The comma, brackets and semicolon are the characters that would split or end an action such
    // as selectitem(...).
    Add("A, B (1);x");
    project.PanoList = true;
    project.logoFile = "/art/logo.png";
    project.logoLink = "http://e/a,b(c);d";
    const Document d = Write();
    // The same text with those characters as their full-width forms. The literal is split before
    // the 1 because a hex escape takes in every hex digit that follows, so \x88 and 1 would
    // otherwise run together.
    const QString name = QString::fromUtf8("A\xEF\xBC\x8C B \xEF\xBC\x88" "1\xEF\xBC\x89\xEF\xBC\x9Bx");
    EXPECT_EQ(project.panos[0]->onLoadComplete, "plugin[combobox].selectitem(" + name + ");");
    // The list entry must carry exactly the text that selectitem passes, or the load action would
    // not find it.
    EXPECT_EQ(d.value("action", "name"), "combobox:" + name);
    // The link is percent-encoded instead, so it still leads to the same address: the comma
    // becomes %2C and the semicolon %3B.
    EXPECT_EQ(d.value("plugin", "onclick"), "openurl(http://e/a%2Cb%28c%29%3Bd,_blank)");
}

TEST_F(TourXml, KeysLeaveTheActionCharactersOut)
{
    Add("Hall");
    Add("Attic");
    project.First = project.panos[1];
    project.PanoList = true;
    const Document d = Write("/tours/tour(1).swf");
    // Each bracket becomes an underscore, so tour(1) turns into tour_1_ and the index follows. The
    // key needs this because it stands inside loadpano(...).
    EXPECT_EQ(project.panos[0]->exportKey, "tour_1_0");
    EXPECT_EQ(project.panos[1]->exportKey, "tour_1_1");
    EXPECT_EQ(d.value("include", "url"), "tour_1_1.xml");
    EXPECT_EQ(d.named("action").at(0).text, "loadpano(tour_1_1.xml,NULL,NULL,BLEND(1));");
    // The data folder and the document's own name are not action arguments here, so they keep the
    // brackets of the output path.
    EXPECT_EQ(d.value("plugin", "url"), "tour(1)data/graphics/combobox.swf");
    EXPECT_EQ(byteMap.keys(), QStringList{"tour(1).xml"});
}

// First is only compared with the list, never followed.
TEST_F(TourXml, FirstOutsideTheProjectWritesNoInclude)
{
    Add("Hall");
    ORTProject other;
    ORTPano* foreign = MakePano().release();
    other.addPano(foreign);
    project.First = foreign;
    EXPECT_TRUE(Write().named("include").empty());

    // First now holds the address of a deleted object. It equals no entry of the list, so no
    // include is expected, and reading any field through it would touch freed memory.
    ORTPano* gone = MakePano().release();
    delete gone;
    project.First = gone;
    EXPECT_TRUE(Write().named("include").empty());
}

TEST_F(TourXml, ViewsAreClampedFirst)
{
    ORTPano* pano = Add("Partial", 120, 60);
    // The picture spans pitches -20 to 40 around Phi. Keeping a view 20 degrees high inside leaves
    // -10 to 30 for its centre, and likewise -50 to 50 for the yaw. Write changes the panorama
    // itself, so the fields are read back afterwards.
    pano->Phi = 10;
    pano->StartPitch = 80;
    pano->StartFov = 20;
    pano->StartYaw = -170;
    ORTPano* sphere = Add("Sphere");
    sphere->StartPitch = 80;
    Write();
    EXPECT_DOUBLE_EQ(pano->StartPitch, 30);  // 10 + 60 / 2 - 20 / 2
    EXPECT_DOUBLE_EQ(pano->StartYaw, -50);   // -120 / 2 + 20 / 2
    EXPECT_DOUBLE_EQ(sphere->StartPitch, 80);
}

TEST_F(TourXml, HostileNamesGiveAWellFormedDocument)
{
    // Markup characters, a tab, a control character and half of a surrogate pair. XML cannot carry
    // the last two, so they are dropped and the text ends in "xy"; the rest must come back
    // unchanged. A raw tab in an attribute would be read back as a space.
    const QString hostile = QString("& < > \" ' \t x") + QChar(1) + QChar(0xD800) + "y";
    // Adds 1,048,576 letters, so a very long name and link go through the same path.
    const QString huge = hostile + QString(1 << 20, QLatin1Char('z'));
    Add(huge);
    Add(hostile);
    project.First = project.panos[0];
    project.PanoList = true;
    project.logoFile = "/art/logo." + hostile;
    project.logoLink = huge;
    const Document d = Write("/tours/" + hostile + ".swf");
    EXPECT_EQ(viewerxml::Xmllint(result.document), QString());
    EXPECT_EQ(d.value("plugin", "url"), "& < > \" ' \t xydata/graphics/logo.& < > \" ' \t xy");
    // Cleaning a key again must change nothing; otherwise a file would be stored under a name that
    // differs from the URL in the document.
    for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it)
        EXPECT_EQ(it.key(), ViewerText::clean(it.key()));
    EXPECT_EQ(d.named("action").size(), 2u);
}
} // namespace
