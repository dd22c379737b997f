// The project: defaults, options, the panorama list and its neighbours,
// deleting panoramas (links, First), relays, destruction, and the signals
// across threads.
#include "ModelTestSupport.h"
#include "PanoFixtures.h"
#include "SignalRecorder.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"

#include <QThread>
#include <QtTest>

#include <functional>

// Receives panoListChanged through a string-based connection and notes the
// thread it ran on.
class ListReceiver : public QObject
{
    Q_OBJECT

public:
    // One entry per delivery, in order of arrival, so a comparison with the whole vector checks
    // the count, the order and the content of the lists at once.
    QVector<PanoVector> lists;
    // Filled by both slots: a test that connects both signals finds the threads of list and
    // modified deliveries mixed here.
    QVector<QThread*> threads;
    int modified = 0;

public slots:
    // A string-based connection matches parameter types by their written names. The parameter must
    // therefore stay spelt PanoVector, as in the SIGNAL and SLOT texts, and a queued delivery also
    // needs that name to be a registered metatype.
    void onList(PanoVector panos)
    {
        lists << panos;
        threads << QThread::currentThread();
    }
    void onModified()
    {
        ++modified;
        threads << QThread::currentThread();
    }
};

class TestORTProject : public QObject
{
    Q_OBJECT

private:
    QString m_picture;

    // Needs m_picture, so it works only after initTestCase. The tests never delete the result
    // themselves; they pass it to addPano. The worker threads call it too, which is fine because
    // it just reads m_picture.
    ORTPano* newPano() { return new ORTPano(m_picture); }

private slots:
    void initTestCase()
    {
        m_picture = WritePicture("project.jpg", 200, 100);
        // The lookup by name succeeds because main() calls registerModelMetaTypes() before the
        // tests start. Without the registration the queued deliveries in addPanoFromAWorkerThread
        // could not copy their argument.
        QVERIFY(QMetaType::type("PanoVector") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("SpotVector") != QMetaType::UnknownType);
    }

    void defaults()
    {
        ORTProject project;
        QVERIFY(project.panos.isEmpty());
        QVERIFY(project.fileName.isEmpty() && project.exportFile.isEmpty() && project.Html.isEmpty());
        QCOMPARE(project.First, nullptr);
        QVERIFY(!project.Navigation && !project.FullScreenButton && !project.AutoRotation);
        QVERIFY(!project.PanoList && !project.Embed);
        QVERIFY(project.EmbedXml);
        QCOMPARE(project.panoListPosition, 1);
        QCOMPARE(project.logoPosition, 4);
        QVERIFY(project.logoFile.isEmpty() && project.logoLink.isEmpty());
    }

    void optionSettersEmitEveryTime()
    {
        ORTProject project;
        ORTPano* pano = newPano();
        // Added before the recorder starts, so the two signals of addPano stay out of the count
        // below.
        project.addPano(pano);
        SignalRecorder r;
        r.watch(&project, "project");
        // Each entry runs twice in a row. The second call passes a value that is already set, so a
        // setter that returned early on equal values would leave the event list short.
        const std::function<void()> calls[] = {
            [&] { project.setHtml("page.html"); },
            [&] { project.setFirst(pano); },
            [&] { project.setNavigation(true); },
            [&] { project.setFullScreenButton(true); },
            [&] { project.setAutoRotation(true); },
            [&] { project.setPanoList(true); },
            [&] { project.setPanoListPosition(6); },
            [&] { project.setEmbed(true); },
            [&] { project.setEmbedXml(false); },
            [&] { project.setLogoFile("/logo.png"); },
            [&] { project.setLogoLink("http://example.org"); },
            [&] { project.setLogoPosition(3); },
            [&] { project.setFileName("/tour.ort"); },
        };
        for (const auto& call : calls)
        {
            call();
            call();  // the same value: emitted again
        }
        QStringList expected;
        // 13 setters, two calls each, one signal per call: 26. An entry added to the table raises
        // this by two.
        for (int i = 0; i < 26; ++i)
            expected << "project.hasBeenModified";
        // The whole list is compared, so a panoListChanged coming from one of these setters would
        // fail the test as well.
        QCOMPARE(r.events, expected);
        QCOMPARE(project.Html, QString("page.html"));
        QCOMPARE(project.First, pano);
        QVERIFY(project.Navigation && project.FullScreenButton && project.AutoRotation && project.PanoList);
        QCOMPARE(project.panoListPosition, 6);
        QVERIFY(project.Embed && !project.EmbedXml);
        QCOMPARE(project.logoFile, QString("/logo.png"));
        QCOMPARE(project.logoLink, QString("http://example.org"));
        QCOMPARE(project.logoPosition, 3);
        QCOMPARE(project.fileName, QString("/tour.ort"));

        r.clear();
        // The exception among the setters: it stores the path but does not report a modification.
        // The recorder is cleared first because it still holds the 26 events.
        project.setExportFile("/out/tour.swf");
        QCOMPARE(project.exportFile, QString("/out/tour.swf"));
        QVERIFY(r.events.isEmpty());
    }

    void addPanoAndNeighbours()
    {
        ORTProject project;
        // With an empty list there is no neighbour to give. The same null argument gets a real
        // panorama at the end of this test, once the list is filled.
        QCOMPARE(project.nextPano(nullptr), nullptr);
        QCOMPARE(project.previousPano(nullptr), nullptr);

        SignalRecorder r;
        r.watch(&project, "project");
        ORTPano* a = newPano();
        project.addPano(a);
        QCOMPARE(r.events, QStringList({"project.hasBeenModified", "project.panoListChanged"}));
        // The list is treated as a ring, so a single panorama is its own neighbour on both sides.
        QCOMPARE(project.nextPano(a), a);
        QCOMPARE(project.previousPano(a), a);

        ORTPano* b = newPano();
        ORTPano* c = newPano();
        project.addPano(b);
        project.addPano(c);
        QCOMPARE(project.nextPano(a), b);
        // Wrapping at the ends of a, b, c: after the last comes a, and before the first comes c.
        QCOMPARE(project.nextPano(c), a);
        QCOMPARE(project.previousPano(a), c);
        QCOMPARE(project.previousPano(c), b);

        // Not in the list (null included): stands before the first.
        ORTPano stranger(m_picture);
        QCOMPARE(project.nextPano(&stranger), a);
        QCOMPARE(project.previousPano(&stranger), c);
        QCOMPARE(project.nextPano(nullptr), a);
        QCOMPARE(project.previousPano(nullptr), c);
    }

    void deletingALinkedPanorama()
    {
        ORTProject project;
        ORTPano* a = newPano();
        ORTPano* b = newPano();
        ORTPano* c = newPano();
        // The order b, a, c puts the panorama to be deleted in the middle, so the check for {b, c}
        // also shows that the rest keep their order.
        project.addPano(b);
        project.addPano(a);
        project.addPano(c);
        // A hotspot of the deleted panorama itself, without a link. It must add nothing to the
        // event sequence checked below.
        a->addSpot(Poly({QPointF(0.2, 0.2)}));
        ORTSpot* fromB = b->addSpot(Poly({QPointF(0.5, 0.5)}));
        ORTSpot* fromC = c->addSpot(Poly({QPointF(0.5, 0.5)}));
        ORTSpot* toB = c->addSpot(Poly({QPointF(0.6, 0.6)}));
        fromB->setLinkPano(a, true);
        // One hotspot gets just a yaw and the other just a field of view, so hasDestination()
        // being false for both afterwards shows that either part is cleared.
        fromB->setDestinationYaw(30);
        fromC->setLinkPano(a, true);
        fromC->setDestinationFov(60);
        // The counterexample: a link to a panorama that stays, which must survive the deletion of
        // a.
        toB->setLinkPano(b, true);
        project.setFirst(c);

        SignalRecorder r;
        r.watch(&project, "project");
        ListReceiver receiver;
        connect(&project, SIGNAL(panoListChanged(PanoVector)), &receiver, SLOT(onList(PanoVector)));
        // Expected order of work: first the links to a are dropped in b and c, then the project
        // reports its own change, and the list signal comes last, when a is already out of the
        // list.
        project.deletePano(a);
        QCOMPARE(project.panos, PanoVector({b, c}));
        for (ORTSpot* s : {fromB, fromC})
        {
            QCOMPARE(s->linkPano, nullptr);
            QVERIFY(!s->hasDestination());
            QVERIFY(!s->ZoomIn);
        }
        QCOMPARE(toB->linkPano, b);
        // One relayed change per unlinked hotspot, one of its own, one list.
        QCOMPARE(r.events, QStringList({"project.hasBeenModified", "project.hasBeenModified",
                                        "project.hasBeenModified", "project.panoListChanged"}));
        QCOMPARE(receiver.lists, QVector<PanoVector>({PanoVector({b, c})}));
        QCOMPARE(project.First, c);  // not the deleted one: kept

        // A panorama not in the list: links still dropped, both signals.
        ORTPano stranger(m_picture);
        // Linking emits through the relay too, so the recorder is cleared after this call and not
        // before it.
        toB->setLinkPano(&stranger, true);
        r.clear();
        // The panorama lives on the stack, so the test relies on deletePano() not freeing one that
        // is outside the list.
        project.deletePano(&stranger);
        QCOMPARE(toB->linkPano, nullptr);
        QCOMPARE(project.panos.size(), 2);
        QCOMPARE(r.events.last(), QString("project.panoListChanged"));
        // One relayed from toB as its link is dropped, one from the project itself.
        QCOMPARE(r.events.count("project.hasBeenModified"), 2);
        QCOMPARE(project.First, c);
        project.deletePano(nullptr);
        QCOMPARE(project.First, c);
    }

    void deletingFirstMovesIt()
    {
        ORTProject project;
        ORTPano* a = newPano();
        ORTPano* b = newPano();
        ORTPano* c = newPano();
        project.addPano(a);
        project.addPano(b);
        project.addPano(c);
        project.setFirst(b);
        // b stands between a and c. That First becomes a shows that the head of the remaining list
        // is taken, not the successor of the deleted panorama.
        project.deletePano(b);
        QCOMPARE(project.First, a);
        project.deletePano(a);
        QCOMPARE(project.First, c);
        // Nothing remains to take over, so First must become null and not keep pointing at c.
        project.deletePano(c);
        QCOMPARE(project.First, nullptr);
        QVERIFY(project.panos.isEmpty());
    }

    void renamingListsBeforeModified()
    {
        ORTProject project;
        ORTPano* a = newPano();
        project.addPano(a);
        SignalRecorder r;
        r.watch(&project, "project");
        a->setName("Hall");
        // The reverse of addPano, which reports the modification first and the list second.
        // Receivers see the new name in the list before they hear of the change.
        QCOMPARE(r.events, QStringList({"project.panoListChanged", "project.hasBeenModified"}));
        r.clear();
        // Two calls, two relayed signals: one for adding the hotspot and one for its tooltip.
        // Neither touches the panorama list.
        a->addSpot(kPointForRelay())->setTooltip("x");  // a hotspot's change reaches the project
        QCOMPARE(r.events, QStringList({"project.hasBeenModified", "project.hasBeenModified"}));
    }

    void destructionReachesNoReceiver()
    {
        auto* project = new ORTProject;
        ORTPano* a = newPano();
        ORTPano* b = newPano();
        project->addPano(a);
        project->addPano(b);
        ORTSpot* s1 = a->addSpot(Poly({QPointF(0.1, 0.1)}));
        ORTSpot* s2 = b->addSpot(Poly({QPointF(0.2, 0.2)}));
        // The links run both ways, so whichever panorama is destroyed first, the other still holds
        // a hotspot that points to it.
        s1->setLinkPano(b, true);
        s2->setLinkPano(a, true);
        SignalRecorder r;
        for (QObject* o : std::initializer_list<QObject*>{project, a, b, s1, s2})
            r.watch(o, "any");
        // The recorder outlives the project and watches all five objects, so a signal sent by one
        // of them during the teardown would be noted.
        delete project;
        QVERIFY(r.events.isEmpty());
    }

    void addPanoFromAWorkerThread()
    {
        ORTProject project;
        ListReceiver receiver;
        // An automatic connection is decided at each emission: the receiver lives in this thread
        // and the worker emits, so the calls are queued to this thread's event loop.
        connect(&project, SIGNAL(panoListChanged(PanoVector)), &receiver, SLOT(onList(PanoVector)));
        connect(&project, SIGNAL(hasBeenModified()), &receiver, SLOT(onModified()));
        QThread* gui = QThread::currentThread();
        ORTPano* added[2] = {nullptr, nullptr};
        QThread* worker = QThread::create([&] {
            for (ORTPano*& pano : added)
            {
                pano = newPano();
                // An object can only be pushed away by the thread it lives in, so the worker that
                // created the panorama has to move it, and does so before the project takes it.
                pano->moveToThread(gui);
                project.addPano(pano);
            }
        });
        worker->start();
        // The lambda holds references to locals of this test, and the project is used without a
        // lock. Both work because this thread just waits until the worker has ended.
        QVERIFY(worker->wait(20000));
        delete worker;
        QVERIFY(receiver.lists.isEmpty());  // queued: nothing before the loop runs
        QCoreApplication::processEvents();
        // Each delivery carries the list as it was when it was emitted.
        QCOMPARE(receiver.lists, QVector<PanoVector>({PanoVector({added[0]}), PanoVector({added[0], added[1]})}));
        QCOMPARE(receiver.modified, 2);
        // Covers the deliveries of both slots: two lists and two modifications.
        for (QThread* t : receiver.threads)
            QCOMPARE(t, gui);
        QCOMPARE(added[1]->thread(), gui);
    }

    void moveToThreadMovesEverything()
    {
        QThread* gui = QThread::currentThread();
        ORTProject* project = nullptr;
        QThread* worker = QThread::create([&] {
            project = new ORTProject;
            for (int i = 0; i < 2; ++i)
            {
                ORTPano* pano = newPano();
                pano->addSpot(Poly({QPointF(0.1 * (i + 1), 0.5)}));
                project->addPano(pano);
            }
            // Must run in the worker, where the project was created. Qt moves an object together
            // with its children, so the checks below hold only if panoramas and hotspots hang
            // below the project in the object tree.
            project->moveToThread(gui);
        });
        worker->start();
        QVERIFY(worker->wait(20000));
        delete worker;
        QCOMPARE(project->thread(), gui);
        for (ORTPano* pano : project->panos)
        {
            QCOMPARE(pano->thread(), gui);
            for (ORTSpot* spot : pano->spots)
                QCOMPARE(spot->thread(), gui);
        }
        // The relays now run directly on this thread.
        ListReceiver receiver;
        connect(project, SIGNAL(hasBeenModified()), &receiver, SLOT(onModified()));
        // The change travels from the hotspot through its panorama to the project. The count is
        // read without running the event loop, so a relay that was still queued would leave it at
        // 0.
        project->panos.last()->spots.first()->setTooltip("Door");
        QCOMPARE(receiver.modified, 1);
        delete project;
    }

private:
    // Kept outside the private slots section, because QTest would run a slot without arguments as
    // a test.
    static QPolygonF kPointForRelay() { return Poly({QPointF(0.5, 0.5)}); }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the tests, since initTestCase checks the registered names.
    registerModelMetaTypes();
    ImageDefCache2 cache;
    TestORTProject test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ORTProject.moc"
