// Threads racing the first load of the global databases read each file once.
#include "ImageFilesTestSupport.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/LensIDProperties.h"

#include <thread>

using namespace filestest;

// Sixteen threads each initialize both global databases and then look up a known camera and lens.
// One message per database shows a single load, and the right answer in every slot shows that no
// thread searched a half-filled table.
TEST(DatabaseThreadsTest, SixteenThreadsLoadOnce)
{
    imagefiles::SetDatabaseFolderForTests(QStringLiteral(IMAGEFILES_RESOURCES));
    MessageCapture capture;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and the vectors are
    // not reallocated meanwhile.
    std::vector<float> crops(16);
    std::vector<int> models(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([i, &crops, &models] {
            cameraProperties.Initialize();
            lensIDProperties.Initialize();
            crops[i] = cameraProperties.GetCropFactor("NIKON CORPORATION", "NIKON D7000");
            models[i] = lensIDProperties.GetModel("NIKON CORPORATION", "154");
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(capture.Count("cameras in database"), 1);
    EXPECT_EQ(capture.Count("lenses in database"), 1);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(crops[i], 1.5f);
        EXPECT_EQ(models[i], 1);
    }
}
