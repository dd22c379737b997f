// The program's signal set-up: a project save past the file-size limit, in a
// process set up as the program sets itself up, reports "File too large" and
// keeps the old file, where SIGXFSZ's default action would end the process.
#include "app/ProcessSignals.h"

#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray Document(const QString& html)
{
    ORTProject project;
    project.Html = html;
    return ProjectFile::buildDocument(project, QDir::temp(), {});
}

TEST(ProcessSignals, SaveOverTheFileSizeLimitReportsItAndKeepsTheOldFile)
{
    const QString path = QDir::tempPath() + "/limited.ort";
    QString error;
    ASSERT_TRUE(ProjectFile::writeDocument(Document("small.html"), path, &error)) << error.toStdString();
    const QByteArray before = ReadAll(path);
    const QByteArray big = Document(QString(32 * 1024, 'x'));

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child starts from the default action, as a program does.
        std::signal(SIGXFSZ, SIG_DFL);
        setUpProcessSignals();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8192;
        setrlimit(RLIMIT_FSIZE, &limit);
        QString childError;
        const bool written = ProjectFile::writeDocument(big, path, &childError);
        const QByteArray report = (written ? QString("written") : childError).toUtf8();
        (void)!write(channel[1], report.constData(), size_t(report.size()));
        _exit(0);
    }
    close(channel[1]);
    QByteArray report;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, int(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(QString::fromUtf8(report), "Can't create file: " + path + "\nFile too large");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir::temp().entryList({"limited.ort*"}, QDir::Files | QDir::Hidden), QStringList({"limited.ort"}));
}

}  // namespace
