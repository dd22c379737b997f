/*
 * Gives a fuzz target its surroundings: Qt is started once, each input becomes a file in a
 * per-process folder, and an unsound result aborts the process. The folder comes into being with
 * the first input written.
 */
#include "FuzzSupport.h"

#include "imagefiles/DatabaseFile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fuzz
{
const std::string& ScratchFolder()
{
    struct Scratch
    {
        std::string path;
        Scratch()
        {
            // The process id keeps fuzz processes running side by side out of each other's files.
            path = (std::filesystem::temp_directory_path() / ("ort-fuzz-" + std::to_string(::getpid()))).string();
            std::filesystem::create_directories(path);
        }
        ~Scratch()
        {
            // The error code overload reports instead of throwing; an exception leaving a
            // destructor would terminate the process.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    // Targets reuse the same name, so truncating keeps the tail of a longer earlier input out of
    // this one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

void StartQt()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg)
        {
            std::fprintf(stderr, "Qt fatal: %s\n", text.toLocal8Bit().constData());
            std::abort();
        }
    });
    // QCoreApplication holds on to argc by reference and to argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    imagefiles::SetDatabaseFolderForTests(QStringLiteral(ORT_FUZZ_RESOURCES));
}

void Unsound(const char* what)
{
    std::fprintf(stderr, "==fuzz== unsound result: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
}  // namespace fuzz
