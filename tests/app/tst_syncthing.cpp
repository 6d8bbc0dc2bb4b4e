// One diary on two computers through a real sync tool: two Syncthing instances on 127.0.0.1
// (their own homes, ports and device IDs; discovery, relays and NAT off) share one folder
// between two data folders, and a Quillmere program on each side writes a day of its own and
// the same day. Once the sync settles, both folders hold a journal with every day of both,
// the day written on both keeps both entries, and no conflict copy is left outside Backups/.
#include "app_fixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace quill;
using namespace quill::testing;

namespace {

constexpr const char* kWriter = "--write-days";
constexpr int kSyncTimeoutMs = 90000;
const QString kLine = QString::fromUtf8("— Written on another computer —");

// One side: a Syncthing home, its device and ports, and the data folder it shares.
struct Side {
    QString name;
    QString home;
    QString folder;
    QString device;
    int port = 0;
    int guiPort = 0;
    std::unique_ptr<QProcess> syncthing;
};

QString Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString Config(const Side& self, const Side& other)
{
    auto device = [](const Side& side) {
        return QStringLiteral("  <device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">\n"
                              "    <address>tcp://127.0.0.1:%3</address>\n  </device>\n")
            .arg(side.device, side.name)
            .arg(side.port);
    };
    return QStringLiteral("<configuration version=\"36\">\n"
                          "  <folder id=\"diary\" label=\"diary\" path=\"%1\" type=\"sendreceive\" rescanIntervalS=\"5\" "
                          "fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                          "    <device id=\"%2\"></device>\n    <device id=\"%3\"></device>\n"
                          "    <minDiskFree unit=\"%\">0</minDiskFree>\n  </folder>\n")
               .arg(self.folder, self.device, other.device) +
           device(self) + device(other) +
           QStringLiteral("  <gui enabled=\"true\" tls=\"false\">\n    <address>127.0.0.1:%1</address>\n"
                          "    <apikey>quillmere-test</apikey>\n  </gui>\n"
                          "  <options>\n    <listenAddress>tcp://127.0.0.1:%2</listenAddress>\n"
                          "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                          "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                          "    <relaysEnabled>false</relaysEnabled>\n    <natEnabled>false</natEnabled>\n"
                          "    <urAccepted>-1</urAccepted>\n    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                          "    <startBrowser>false</startBrowser>\n    <crashReportingEnabled>false</crashReportingEnabled>\n"
                          "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n  </options>\n</configuration>\n")
               .arg(self.guiPort)
               .arg(self.port);
}

// The days of a folder's journal, empty while it is not there or not whole.
QMap<QDate, QString> DaysOf(const QString& folder)
{
    try {
        return JournalTexts(folder + "/Journal.cds");
    } catch (const std::exception&) {
        return {};
    }
}

QStringList ConflictCopiesOutsideBackups(const QString& folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if ((file.contains("sync-conflict") || file.contains("conflicted copy")) && !file.startsWith("Backups/"))
            found << file;
    }
    return found;
}

// The program on one side: opens the journal in `folder`, writes each "OFFSET=TEXT" day
// (days from today) and stores it, says "ready", and closes once `stop` exists.
int WriteDays(const QString& folder, const QString& stop, const QStringList& days)
{
    ProgramRun run(folder);
    run.start();
    for (const QString& day : days) {
        frmMain->ShowDate(Today() + day.section('=', 0, 0).toInt());
        QTest::keyClick(frmMain->Editor, Qt::Key_End, Qt::ControlModifier);
        run.type(day.section('=', 1));
    }
    frmMain->ShowDate(Today() + 30); // stores the last one
    std::puts("ready");
    std::fflush(stdout);
    while (!QFile::exists(stop))
        QTest::qWait(100);
    run.finish();
    return 0;
}

} // namespace

class TestSyncthing : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    Side a_, b_;

    void Fail(const QString& what)
    {
        QString logs;
        for (const Side* side : {&a_, &b_})
            logs += "\n--- Syncthing " + side->name + ":\n" + ReadBytes(side->home + "/log");
        QFAIL(qPrintable(what + logs));
    }

    // Waits for `done`, the sync going on; fails with the logs after the time bound.
    bool WaitFor(const std::function<bool()>& done, const QString& what)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > kSyncTimeoutMs) {
                Fail("timed out waiting for " + what);
                return false;
            }
            QTest::qWait(200);
        }
        return true;
    }

    std::unique_ptr<QProcess> Program(const Side& side, const QStringList& days)
    {
        auto program = std::make_unique<QProcess>();
        program->start(QCoreApplication::applicationFilePath(), QStringList{kWriter, side.folder, dir_.filePath(side.name + ".stop")} + days);
        return program;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("syncthing").isEmpty())
            QFAIL("syncthing is not installed (scripts/install-deps installs it)");
        const int base = 30000 + QRandomGenerator::global()->bounded(20000);
        int n = 0;
        for (Side* side : {&a_, &b_}) {
            side->name = n == 0 ? "a" : "b";
            side->home = dir_.filePath(side->name + "-home");
            side->folder = dir_.filePath(side->name + "-diary");
            QVERIFY(QDir().mkpath(side->folder + "/.stfolder"));
            Run("syncthing", {"generate", "--home=" + side->home, "--no-default-folder", "--skip-port-probing"});
            side->device = Run("syncthing", {"serve", "--home=" + side->home, "--device-id"});
            if (side->device.isEmpty())
                QFAIL("syncthing could not make a device ID");
            side->port = base + 2 * n;
            side->guiPort = base + 2 * n + 1;
            ++n;
        }
        for (auto [self, other] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
            WriteBytes(self->home + "/config.xml", Config(*self, *other).toUtf8());
            self->syncthing = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("STNODEFAULTFOLDER", "1");
            self->syncthing->setProcessEnvironment(env);
            self->syncthing->start("syncthing", {"serve", "--home=" + self->home, "--no-browser", "--no-restart",
                                                 "--no-upgrade", "--logfile=" + self->home + "/log"});
            if (!self->syncthing->waitForStarted())
                Fail("syncthing did not start");
        }
    }

    void cleanupTestCase()
    {
        for (Side* side : {&a_, &b_}) {
            if (side->syncthing) {
                side->syncthing->terminate();
                if (!side->syncthing->waitForFinished(10000))
                    side->syncthing->kill();
            }
        }
    }

    void bothComputersWordsSurvive()
    {
        // The journal both start from, written on one side and synced to the other.
        {
            ProgramRun first(a_.folder);
            first.start();
            frmMain->ShowDate(Today() - 5);
            first.type("the shared start");
            first.finish();
        }
        if (!WaitFor([&] { return DaysOf(b_.folder) == DaysOf(a_.folder); }, "the first journal to reach b"))
            return;

        // Both programs open at once, each writing a day of its own and the same day.
        const auto programA = Program(a_, {"-1=from a", "0=a's words"});
        const auto programB = Program(b_, {"-2=from b", "0=b's words"});
        for (QProcess* program : {programA.get(), programB.get()})
            if (!WaitFor([program] { program->waitForReadyRead(50); return program->readAllStandardOutput().contains("ready"); },
                         "a program to write its days"))
                return;
        // a closes; its journal reaches b while b's program runs, which merges it in and
        // writes the merged journal, which reaches a.
        WriteBytes(dir_.filePath("a.stop"), "");
        QVERIFY(programA->waitForFinished(60000));
        if (!WaitFor([&] { return DaysOf(a_.folder).contains(QDate::currentDate().addDays(-2)); },
                     "b's days to come back to a"))
            return;
        WriteBytes(dir_.filePath("b.stop"), "");
        QVERIFY(programB->waitForFinished(60000));

        const QMap<QDate, QString> expected{{QDate::currentDate().addDays(-5), "the shared start"},
                                            {QDate::currentDate().addDays(-2), "from b"},
                                            {QDate::currentDate().addDays(-1), "from a"},
                                            {QDate::currentDate(), "b's words\n" + kLine + "\na's words"}};
        if (!WaitFor([&] { return DaysOf(a_.folder) == expected && DaysOf(b_.folder) == expected; },
                     "both folders to hold every day of both"))
            return;
        QTest::qWait(3000); // any conflict copy the sync would still make
        QCOMPARE(ConflictCopiesOutsideBackups(a_.folder), QStringList());
        QCOMPARE(ConflictCopiesOutsideBackups(b_.folder), QStringList());
        QCOMPARE(DaysOf(a_.folder), expected);
    }
};

int main(int argc, char** argv)
{
    quill::QuillmereApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc >= 4 && qstrcmp(argv[1], kWriter) == 0) {
        QStringList days;
        for (int i = 4; i < argc; ++i)
            days << QString::fromLocal8Bit(argv[i]);
        return WriteDays(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), days);
    }
    TestSyncthing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncthing.moc"
