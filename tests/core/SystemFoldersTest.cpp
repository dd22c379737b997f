// The user's folders: temporary folder, free space, desktop.
#include "core/SystemFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Checks the folder lookups against a controlled environment: each test redirects environment
// variables to a temporary folder, calls the getters and compares their answers. The variables
// belong to the whole process, so the old values are saved before the change and written back
// afterwards.
TEST(SystemFolders, TempPathAndFreeSpace)
{
    // The temporary folder follows TMPDIR, as the user set it.
    const QByteArray saved = qgetenv("TMPDIR");
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    qputenv("TMPDIR", chosen.path().toUtf8());
    EXPECT_EQ(GetTempPath(), chosen.path());
    qputenv("TMPDIR", saved);

    EXPECT_EQ(GetFreeSpace(QStringLiteral("/no/such/folder")), -1);
    EXPECT_EQ(GetFreeSpace(QDir(QStringLiteral("/no/such/folder"))), -1);
    // An existing folder on a file system that reports no free blocks gives 0, which keeps it
    // distinct from the -1 of a missing folder.
    EXPECT_EQ(GetFreeSpace(QStringLiteral("/proc")), 0);
    EXPECT_EQ(GetFreeSpace(QDir(QStringLiteral("/proc"))), 0);
    EXPECT_GT(GetFreeSpace(QDir::temp()), 0);

    // A relative QDir is asked about its absolute path.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/proc")));
    // The name resolves to /proc/self, hence 0; the working directory is put back before the
    // check.
    const int64_t relative = GetFreeSpace(QDir(QStringLiteral("self")));
    QDir::setCurrent(previous);
    EXPECT_EQ(relative, 0);
}

namespace
{
// Points HOME and XDG_CONFIG_HOME at a fresh folder for one test.
class DesktopFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QTemporaryDir home;
    QByteArray savedHome, savedConfig;
};
}  // namespace

TEST_F(DesktopFolder, IsEmptyWhenTheFolderDoesNotExist)
{
    EXPECT_EQ(GetDesktopPath(), QString());
    EXPECT_EQ(GetDesktopDir(), QDir(QString()));  // the current directory
}

TEST_F(DesktopFolder, FollowsTheUserDirsFileOrTheDefault)
{
    // With no user-dirs.dirs file yet, the default $HOME/Desktop is found once it exists.
    QDir(home.path()).mkdir(QStringLiteral("Desktop"));
    EXPECT_EQ(GetDesktopPath(), home.path() + QStringLiteral("/Desktop"));
    EXPECT_EQ(GetDesktopDir().absolutePath(), home.path() + QStringLiteral("/Desktop"));

    QDir(home.path()).mkpath(QStringLiteral(".config"));
    QDir(home.path()).mkdir(QStringLiteral("Bureau"));
    QFile dirs(home.path() + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // Closing flushes the buffered line to disk, so the next lookup can read it.
    dirs.close();
    EXPECT_EQ(GetDesktopPath(), home.path() + QStringLiteral("/Bureau"));

    // Desktop still exists here, so the empty result shows that a missing configured folder does
    // not fall back to the default.
    QDir(home.path()).rmdir(QStringLiteral("Bureau"));
    EXPECT_EQ(GetDesktopPath(), QString());
}
