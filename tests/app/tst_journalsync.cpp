// Two computers, one journal: when a sync tool replaces Journal.cds while the program runs,
// or leaves a conflict copy beside it, what the other computer wrote is merged in day by
// day, never written over, and said.
#include "app_fixture.h"

#include "app/journal_sync.h"
#include "app/safekeeping.h"
#include "storage/fileio.h"

#include <QDirIterator>
#include <QtTest>

#include <cstdio>

using namespace quill;
using namespace quill::testing;

namespace {

using Days = std::map<QDate, QString>;

std::string Rtf(const QString& text)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 " + text.toStdString() + "\\par}";
}

// What another computer's program writes and a sync tool brings: the journal at `from` with
// `days` stored in it, written beside `to` and renamed over it.
void WriteElsewhere(const QString& from, const QString& to, const Days& days)
{
    MemTable table("tblJournal");
    const JournalFields f = DeclareJournalFields(table);
    table.SetFileName(from.toStdString());
    if (QFile::exists(from))
        table.Open();
    else
        table.CreateTable(), table.Open();
    for (const auto& [date, text] : days) {
        if (!table.IsEmpty() && table.FindKey(FromQDate(date))) {
            table.Edit();
        } else {
            table.Insert();
            f.JournalDate.SetAsDateTime(FromQDate(date));
        }
        f.JournalEntry.SetAsString(Rtf(text));
        table.Post();
    }
    const QString temp = QFileInfo(to).dir().filePath(".syncing.tmp");
    table.WriteCopy(temp.toStdString());
    table.MarkWritten(); // `from` stays as it is
    QVERIFY(std::rename(temp.toLocal8Bit().constData(), to.toLocal8Bit().constData()) == 0);
}

const QDate kToday = QDate::currentDate();
const QString kLine = QString::fromUtf8("— Written on another computer —");

QString Added(int n)
{
    return n == 1 ? QString("1 day written on another computer was added to your journal.")
                  : QString("%1 days written on another computer were added to your journal.").arg(n);
}

const QString kBoth = "1 day was written on both computers; both versions are kept in that entry.";

} // namespace

class TestJournalSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The file replaced while the program is idle: merged at once, the current day shown
    // again when it changed, the merged journal written, and said once.
    void aDayWrittenElsewhereWhileIdle_data()
    {
        QTest::addColumn<bool>("sameDay");
        QTest::newRow("another day") << false;
        QTest::newRow("the day being written") << true;
    }
    void aDayWrittenElsewhereWhileIdle()
    {
        QFETCH(bool, sameDay);
        ProgramRun run;
        WriteElsewhere(run.path("none"), run.path("Journal.cds"), {{kToday.addDays(-10), "old day"}});
        run.start();
        run.type("mine");
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
        run.dialogs().boxes.clear();
        const QDate theirs = sameDay ? kToday : kToday.addDays(-3);
        WriteElsewhere(run.path("Journal.cds"), run.path("Journal.cds"), {{theirs, "theirs"}});
        QTRY_VERIFY_WITH_TIMEOUT(!run.dialogs().boxes.empty(), 10000);
        QCOMPARE(run.dialogs().texts(), QStringList{sameDay ? kBoth : Added(1)});
        // Written at once, so that the other computer gets this one's days too.
        const Days expected{{kToday.addDays(-10), "old day"},
                            {theirs, sameDay ? "mine\n" + kLine + "\ntheirs" : "theirs"},
                            {kToday, sameDay ? "mine\n" + kLine + "\ntheirs" : "mine"}};
        QCOMPARE(JournalTexts(run.path("Journal.cds")).value(kToday), expected.at(kToday));
        QCOMPARE(frmMain->Editor->Text(), expected.at(kToday));
        QVERIFY(!QFile::exists(run.logPath()));
        run.type(" and more");
        run.finish();
        const QMap<QDate, QString> texts = JournalTexts(run.path("Journal.cds"));
        QCOMPARE(texts.size(), int(std::set<QDate>{kToday.addDays(-10), theirs, kToday}.size()));
        QCOMPARE(texts.value(theirs), sameDay ? " and more" + expected.at(kToday) : QString("theirs"));
    }

    // A file replaced just before Exit, before the program noticed: the close merges first.
    void replacedJustBeforeTheClose()
    {
        ProgramRun run;
        run.start();
        run.type("mine");
        WriteElsewhere(run.path("Journal.cds"), run.path("Journal.cds"),
                       {{kToday, "theirs"}, {kToday.addDays(1), "tomorrow, theirs"}});
        run.finish();
        const QMap<QDate, QString> texts = JournalTexts(run.path("Journal.cds"));
        QCOMPARE(texts.value(kToday), "mine\n" + kLine + "\ntheirs");
        QCOMPARE(texts.value(kToday.addDays(1)), QString("tomorrow, theirs"));
        QCOMPARE(run.dialogs().texts(), (QStringList{Added(1) + " " + kBoth}));
    }

    // Conflict copies beside the journal, at start and during the run: merged, then kept
    // in the backups folder under their own names; one that cannot be read stays and is named.
    void conflictCopies_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("found at start") << true;
        QTest::newRow("appearing during the run") << false;
    }
    void conflictCopies()
    {
        QFETCH(bool, atStart);
        ProgramRun run;
        WriteElsewhere(run.path("none"), run.path("Journal.cds"), {{kToday.addDays(-1), "both had it"}});
        const QString copy = run.path("Journal.sync-conflict-20261213-101010-ABCDEF7.cds");
        const QString broken = run.path("Journal (Ann's conflicted copy 2026-12-13).cds");
        auto leaveCopies = [&] {
            WriteElsewhere(run.path("Journal.cds"), copy, {{kToday.addDays(-2), "from the copy"}});
            WriteBytes(broken, "not a journal");
        };
        if (atStart)
            leaveCopies();
        run.start();
        if (!atStart) {
            run.dialogs().boxes.clear();
            leaveCopies();
            QTRY_VERIFY_WITH_TIMEOUT(run.dialogs().boxes.size() >= 2, 10000);
        }
        QStringList texts = run.dialogs().texts();
        QVERIFY2(texts.size() == 2, qPrintable(texts.join(" | ")));
        QVERIFY2(texts.value(0).startsWith("A sync tool left these copies of the journal beside it, which cannot be read; "
                                           "they are left where they are:\n" + broken + " ("),
                 qPrintable(texts.value(0)));
        QCOMPARE(texts.value(1), Added(1));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(run.path("Backups/Journal.sync-conflict-20261213-101010-ABCDEF7.cds")));
        QVERIFY(QFile::exists(broken));
        QCOMPARE(JournalTexts(run.path("Journal.cds")).value(kToday.addDays(-2)), QString("from the copy"));
        run.finish();
    }

    // A file another program changed and that cannot be read (another password, damage) is
    // kept in the backups folder before the journal takes its place.
    void anUnreadableChangeIsKept()
    {
        ProgramRun run;
        run.start();
        run.type("mine");
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        run.dialogs().boxes.clear();
        WriteBytes(run.path("elsewhere"), "damaged by another program");
        QVERIFY(std::rename(run.path("elsewhere").toLocal8Bit().constData(), run.path("Journal.cds").toLocal8Bit().constData()) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!run.dialogs().boxes.empty(), 10000);
        QVERIFY2(run.dialogs().texts().value(0).contains("was changed by another program, and cannot be read"),
                 qPrintable(run.dialogs().texts().value(0)));
        run.finish();
        QStringList kept = QDir(run.path("Backups")).entryList({"Journal (changed elsewhere, unreadable *"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadBytes(run.path("Backups/" + kept[0])), QByteArray("damaged by another program"));
        QCOMPARE(JournalTexts(run.path("Journal.cds")).value(kToday), QString("mine"));
    }
};

QUILLMERE_APP_TEST_MAIN(TestJournalSync)
#include "tst_journalsync.moc"
