#include "export/THExportFlash.h"

#include "core/FileWrite.h"
#include "core/ZException.h"
#include "export/ExportNames.h"
#include "export/ExportProgress.h"
#include "export/PanoramaStage.h"
#include "export/SwfMovie.h"
#include "export/TourXml.h"
#include "imagekit/RegularFile.h"
#include "model/ORTProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char* const kViewerSwf = ":/KRPano/flash.swf";

// Every file the copying writes: read, write and execute for owner and group.
const QFileDevice::Permissions kPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::WriteGroup | QFileDevice::ExeGroup;

// The context of the messages' translations.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(THExportFlash)
};

// The message, then the system's reason on a line of its own when there is one.
[[noreturn]] void Fail(const QString& message, int line, const QString& reason = QString())
{
    const QString text = reason.isEmpty() ? message : message + "\n" + reason;
    throw ZException(text.toUtf8().toStdString(), WhereText("THExportFlash", line));
}

[[noreturn]] void CantOpen(const QString& path, int line)
{
    Fail(Text::tr("Can't open file:") + QString(" %1").arg(path), line);
}
[[noreturn]] void CantCreate(const QString& path, int line, const QString& reason)
{
    Fail(Text::tr("Can't create file:") + QString(" %1").arg(path), line, reason);
}
[[noreturn]] void CantMakeFolder(const QString& folder, int line, const QString& reason)
{
    Fail(Text::tr("Can't create sub directory :") + QString(" %1").arg(folder), line, reason);
}
[[noreturn]] void CantCopy(const QString& source, const QString& destination, int line,
                           const QString& reason = QString())
{
    Fail(Text::tr("Can't copy") + QString(" %1 ").arg(source) + Text::tr("to") + QString(" %1").arg(destination),
         line, reason);
}
[[noreturn]] void BuildFailed() { Fail(Text::tr("build swf faild"), 911); }

const uint8_t* Bytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// Read and copied in pieces of this size, the cancel flag looked at before each.
constexpr qint64 kPiece = 1 << 20;

// Thrown when a cancel is seen inside a read or a copy; the run ends quietly.
struct Cancelled
{
};

// Opens a file the project or the program names, only when it is a regular file
// once links are followed: a FIFO would block the job and a device never end.
// Resources are opened as they are.
void OpenSource(QFile& file, const QString& path, int line)
{
    file.setFileName(path);
    if (path.startsWith(QLatin1Char(':')))
    {
        if (!file.open(QIODevice::ReadOnly))
            CantOpen(path, line);
        return;
    }
    const int fd = imagekit::OpenRegularDescriptor(QFile::encodeName(path).constData());
    if (fd < 0)
        CantOpen(path, line);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        CantOpen(path, line);
    }
}

// The next piece of an open source; false at its end.
bool ReadPiece(QFile& file, const QString& path, QByteArray& piece, const std::atomic<bool>& cancel, int line)
{
    if (cancel.load())
        throw Cancelled();
    piece.resize(int(kPiece));
    const qint64 n = file.read(piece.data(), kPiece);
    if (n < 0)
        CantOpen(path, line);
    piece.resize(int(n));
    return n > 0;
}

QByteArray ReadWhole(const QString& path, const std::atomic<bool>& cancel, int line)
{
    QFile file;
    OpenSource(file, path, line);
    QByteArray bytes;
    QByteArray piece;
    while (ReadPiece(file, path, piece, cancel, line))
        bytes += piece;
    return bytes;
}

// Makes the absolute folder with its missing parents; false with the
// system's reason (QDir::mkpath gives none).
// made, when given, receives each folder this call created, parents first.
bool MakePath(const QString& folder, QString* reason, QStringList* made = nullptr)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // A parent that is there but is no folder is left to mkdir, which names it.
    if (parent != folder && !QFileInfo::exists(parent) && !MakePath(parent, reason, made))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
    {
        if (made)
            made->append(folder);
        return true;
    }
    const int error = errno;
    if (error == EEXIST && QFileInfo(folder).isDir())
        return true;
    *reason = qt_error_string(error);
    return false;
}

// Whether files can be made in the folder: one is created and removed.
// Folders that exist but refuse writing (a read-only mount, no permission)
// are found this way.
bool CanWriteIn(const QString& folder, QString* reason)
{
    QTemporaryFile probe(folder + "/.ortexport-XXXXXX");
    if (probe.open())
        return true;
    *reason = probe.errorString();
    return false;
}

// The folder of the destination path made; the folders made are added to
// made when given.
void MakeFolder(const QString& path, int line, QStringList* made = nullptr)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString reason;
    if (!MakePath(folder, &reason, made))
        CantMakeFolder(folder, line, reason);
}

// The destination's folder made, and a file already there made writable and removed.
void PrepareDestination(const QString& path, int folderLine, int removeLine)
{
    const QFileInfo info(path);
    MakeFolder(path, folderLine);
    if (info.exists() || info.isSymLink())
    {
        // A link is removed, never its target changed.
        if (!info.isSymLink())
            QFile::setPermissions(path, kPermissions);
        QFile old(path);
        if (!old.remove())
            Fail(Text::tr("Can't remove ") + QString(" %1 ").arg(path), removeLine, old.errorString());
    }
}

// Closes a file written through WriteAll; false with the system's reason.
bool CloseWritten(QFile& file, QString* reason)
{
    file.close();
    if (file.error() == QFileDevice::NoError)
        return true;
    *reason = file.errorString();
    return false;
}

// Writes the bytes to a prepared destination; a file not fully written is removed.
void WriteNew(const QString& path, const QByteArray& bytes, int line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        CantCreate(path, line, file.errorString());
    QString reason;
    if (!WriteAll(file, bytes.constData(), bytes.size(), &reason) || !CloseWritten(file, &reason))
    {
        file.remove();
        CantCreate(path, line, reason);
    }
    QFile::setPermissions(path, kPermissions);
}

// Copies a source to a prepared destination in pieces; a copy not finished,
// also by a cancel, is removed.
void CopySource(const QString& source, const QString& path, const std::atomic<bool>& cancel, int line)
{
    QFile in;
    try
    {
        OpenSource(in, source, line);
    }
    catch (const ZException&)
    {
        // Something that is there but not a file is named as such; a file
        // that can't be read keeps the copy's message.
        const QFileInfo info(source);
        if (info.exists() && !info.isFile())
            throw;
        CantCopy(source, path, line);
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        CantCopy(source, path, line, out.errorString());
    QByteArray piece;
    QString reason;
    try
    {
        while (ReadPiece(in, source, piece, cancel, line))
            if (!WriteAll(out, piece.constData(), piece.size(), &reason))
                CantCopy(source, path, line, reason);
        if (!CloseWritten(out, &reason))
            CantCopy(source, path, line, reason);
    }
    catch (...)
    {
        out.remove();
        throw;
    }
}

// Moves a picture the run wrote to its prepared destination: renamed within
// one file system; across file systems copied, the copy checked to its close,
// and the picture removed only then.
void MoveWritten(const QString& source, const QString& path, const std::atomic<bool>& cancel, int line)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) == 0)
        return;
    const int error = errno;
    if (error != EXDEV)
        CantCopy(source, path, line, qt_error_string(error));
    CopySource(source, path, cancel, line);
    QFile::remove(source);
}

// Writes the bytes to a temporary file beside path and renames it over path,
// so that a failure keeps the file that was there.
void WriteAtomic(const QString& path, const char* data, qint64 size, int line)
{
    QString reason;
    if (!SaveWhole(path, data, size, &reason))
        CantCreate(path, line, reason);
}

void AddFrame(SwfMovie* movie, const QString& name, const QByteArray& bytes)
{
    if (!swfAddDataFrame(movie, name.toUtf8().constData(), Bytes(bytes), uint32_t(bytes.size())))
        BuildFailed();
}

struct MovieOwner
{
    SwfMovie* movie = nullptr;
    ~MovieOwner() { swfFree(movie); }
};

// The template's path when the name is a bare file name of a regular file in
// Templates/html whose page would not take the place of the tour's SWF or one
// of its documents; else the 929 failure.
QString TemplatePath(const QString& name, const QString& pagePath, const QString& outputPath,
                     const QSet<QString>& documents)
{
    const QString path = QCoreApplication::applicationDirPath() + "/Templates/html/" + name;
    const bool bare = !name.isEmpty() && !name.contains('/') && !name.contains(QChar(0)) && name != "." &&
                      name != "..";
    const QFileInfo page(pagePath);
    const bool clash = page.absoluteFilePath() == QFileInfo(outputPath).absoluteFilePath() ||
                       documents.contains(page.fileName());
    if (!bare || clash || !QFileInfo(path).isFile())
        CantOpen(path, 929);
    return path;
}

}  // namespace

class ExportRun
{
public:
    ExportRun(THExportFlash& job, ORTProject& project)
        : job(job), project(project), names(ExportNames::fromOutput(job.outputPath)),
          previewMap(project.Embed ? ownPreviewMap : fileMap)
    {
        // The stage reports its values through the progress object; a value
        // already shown is not sent again.
        QObject::connect(&progress, &ExportProgress::setProgressValue, [this](int v) { value(v); });
        QObject::connect(&progress, &ExportProgress::setProgressLabelText,
                         [this](const QString& text) { emit this->job.setProgressLabelText(text); });
    }

    // A run that did not finish takes back the folders it made while they
    // are still empty: a cancel or a failure leaves no empty tour behind.
    ~ExportRun()
    {
        if (finished)
            return;
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            QDir().rmdir(*it);
    }

    // False when cancelled.
    bool exportTour()
    {
        const int n = project.panos.size();
        openViewer();
        const TourXmlResult tour = writeTourXml(project, job.outputPath, fileMap, byteMap, viewer.movie);
        if (!tour.stored)
            BuildFailed();
        if (job.cancelled())
            return false;
        value(1);
        prepareOutput();

        QTemporaryDir stageFolder(QDir::tempPath() + "/ortexport-XXXXXX");
        if (!stageFolder.isValid())
        {
            const QString message = Text::tr("Can't create sub directory :") + " " + QDir::tempPath();
            throw ZException(message.toUtf8().toStdString(), ZWHERE);
        }
        QSet<QString> written;
        PanoramaStage stage{project, names.dataFolderName, fileMap, previewMap, byteMap, stageFolder.path(),
                            written, job.cancelFlag(), progress};
        if (!writePanoramaPictures(stage))
            return false;

        emit job.setProgressLabelText(Text::tr("data copying"));
        copyDocuments();
        if (project.Embed)
        {
            embedFiles(previewMap, 797);
            embedFiles(fileMap, 813);
        }
        const QByteArray list = fileList.toUtf8();
        if (!swfSetSymbolData(viewer.movie, "kprotect_embedded_filelist", Bytes(list), uint32_t(list.size())))
            BuildFailed();
        if (!project.Embed)
            copyFiles(written);

        value(7 * n + 2);
        if (job.cancelled())
            return false;

        writeSwf();
        value(7 * n + 3);
        writePage();
        finished = true;
        return true;
    }

private:
    void value(int v)
    {
        if (v != lastValue)
            emit job.setProgressValue(lastValue = v);
    }

    void openViewer()
    {
        const QByteArray bytes = ReadWhole(kViewerSwf, job.cancelFlag(), 118);
        viewer.movie = swfOpen(Bytes(bytes), uint32_t(bytes.size()));
        if (!viewer.movie)
            CantOpen(kViewerSwf, 118);
    }

    // The output folder, the data folder where files are copied and the
    // folders of the files known so far, made and the first two proved
    // writable before the pictures' long work: an output that cannot be
    // written fails at once, with the text the writing would give.
    void prepareOutput()
    {
        QString reason;
        if (!MakePath(names.outputFolder, &reason, &madeFolders))
            CantMakeFolder(names.outputFolder, 765, reason);
        if (!CanWriteIn(names.outputFolder, &reason))
        {
            // Named as the first file the run writes there.
            if (project.EmbedXml)
                CantCreate(job.outputPath, 902, reason);
            CantCreate(names.outputFolder + "/" + names.documentName, 765, reason);
        }
        if (project.Embed)
            return;
        const QString dataFolder = QDir::cleanPath(names.outputFolder + "/" + names.dataFolderName);
        if (!MakePath(dataFolder, &reason, &madeFolders) || !CanWriteIn(dataFolder, &reason))
            CantMakeFolder(dataFolder, 838, reason);
        for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it)
            MakeFolder(dataFolder + "/" + it.key(), 838, &madeFolders);
    }

    void copyDocuments()
    {
        for (auto it = byteMap.cbegin(); it != byteMap.cend(); ++it)
        {
            if (project.EmbedXml)
            {
                AddFrame(viewer.movie, it.key(), it.value());
                fileList += it.key() + ";";
                continue;
            }
            const QString path = names.outputFolder + "/" + it.key();
            PrepareDestination(path, 765, 776);
            WriteNew(path, it.value(), 765);
        }
    }

    void embedFiles(const QMap<QString, QString>& map, int line)
    {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
        {
            const QString name = names.dataFolderName + it.key();
            AddFrame(viewer.movie, name, ReadWhole(it.value(), job.cancelFlag(), line));
            fileList += name + ";";
        }
    }

    // Only the pictures the stage wrote are moved; every other file is copied.
    void copyFiles(const QSet<QString>& written)
    {
        for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it)
        {
            const QString& source = it.value();
            const QString path = names.outputFolder + "/" + names.dataFolderName + it.key();
            PrepareDestination(path, 838, 849);
            if (source.contains(":/KRPano/"))
                WriteNew(path, ReadWhole(source, job.cancelFlag(), 838), 838);
            else if (written.contains(source))
                MoveWritten(source, path, job.cancelFlag(), 870);
            else
                CopySource(source, path, job.cancelFlag(), 880);
            QFile::setPermissions(path, kPermissions);
        }
    }

    void writeSwf()
    {
        emit job.setProgressLabelText(job.outputPath);
        uint8_t* data = nullptr;
        uint32_t length = 0;
        if (!swfGetData(viewer.movie, &data, &length))
            BuildFailed();
        WriteAtomic(job.outputPath, reinterpret_cast<const char*>(data), length, 902);
        swfFree(viewer.movie);
        viewer.movie = nullptr;
    }

    // The template's bytes up to the first zero byte, "$(SWF)" replaced by the
    // SWF's file name in UTF-8.
    void writePage()
    {
        if (project.Html.isEmpty())
            return;
        const QFileInfo output(job.outputPath);
        const QString pagePath =
            names.outputFolder + "/" + output.completeBaseName() + "." + QFileInfo(project.Html).suffix();
        QSet<QString> documents{names.documentName};
        for (auto it = byteMap.cbegin(); it != byteMap.cend(); ++it)
            documents.insert(it.key());
        const QString templatePath = TemplatePath(project.Html, pagePath, job.outputPath, documents);
        QByteArray page = ReadWhole(templatePath, job.cancelFlag(), 929);
        const int end = page.indexOf('\0');
        if (end >= 0)
            page.truncate(end);
        page.replace("$(SWF)", output.fileName().toUtf8());
        WriteAtomic(pagePath, page.constData(), page.size(), 945);
    }

    THExportFlash& job;
    ORTProject& project;
    const ExportNames names;
    QMap<QString, QString> fileMap;
    QMap<QString, QString> ownPreviewMap;
    QMap<QString, QString>& previewMap;
    QMap<QString, QByteArray> byteMap;
    QString fileList;
    MovieOwner viewer;
    ExportProgress progress;
    int lastValue = -1;
    QStringList madeFolders;  // by prepareOutput, parents first
    bool finished = false;
};

THExportFlash::THExportFlash(JobWindow* window) : THJob(window) {}

THExportFlash::~THExportFlash() = default;

void THExportFlash::run()
{
    if (!project)
        return;
    const PanoVector panos = project->panos;
    for (ORTPano* pano : panos)
        pano->saveViews();
    emit setProgressMaximum(7 * panos.size() + 3);
    clearCancel();
    emit setProgressLabelText(outputPath);

    QString error;
    errorWhere.clear();
    try
    {
        ExportRun run(*this, *project);
        run.exportTour();
    }
    catch (const Cancelled&)
    {
    }
    catch (const ZException& e)
    {
        error = QString::fromUtf8(e.what());
        errorWhere = QString::fromUtf8(e.where());
    }
    catch (const std::bad_alloc&)
    {
        error = QString::fromUtf8(kNotEnoughMemory);
    }
    if (!error.isEmpty() && m_window)
        m_window->errorText() = error;

    for (ORTPano* pano : panos)
        pano->restoreViews();
}
