// Merging two versions of a journal day by day against their base: every case of a day
// on both sides, then random journals, of which no body written on either side is lost.
#include "storage/journal_merge.h"
#include "storage/memtable.h"

#include "tables.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace quill;

namespace {

// Days as "date:body" pairs; a body of "-" stands for no row.
using Days = std::map<double, std::string>;

// A journal of the table engine holding `days`, in a file of its own.
struct Journal {
    // Declared before j because members are built in declaration order and j's file name comes
    // from dir.
    QTemporaryDir dir;
    JournalTable j{dir.filePath("Journal.cds")};
    explicit Journal(const Days& days)
    {
        // The table is opened as the program opens it, then one row is posted per day.
        OpenLikeTheProgram(j.table);
        for (const auto& [date, body] : days) {
            j.table.Insert();
            j.JournalDate.SetAsDateTime(date);
            j.JournalEntry.SetAsString(body);
            j.table.Post();
        }
    }
    // The table and its two fields as one side of a merge.
    JournalSide side() { return {j.table, j.JournalDate, j.JournalEntry}; }
    // Reads the table back through a snapshot and loads each body, so a test compares what the
    // table holds now.
    Days days()
    {
        Days result;
        for (const auto& [date, body] : SnapshotOf(side()))
            result[date] = body->Load().str();
        return result;
    }
};

// The combining function: for a day changed differently on the two sides, the merge stores ours, a
// bar, then theirs, as in "B|C".
std::string Both(std::string_view ours, std::string_view theirs)
{
    return std::string(ours) + "|" + std::string(theirs);
}

// "-" gives a journal without the day; any other body gives one row on the fixed test day.
Days DayOf(const QString& body)
{
    return body == "-" ? Days{} : Days{{kDay20100908, body.toStdString()}};
}

} // namespace

class TestJournalMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDayOnBothSides_data()
    {
        QTest::addColumn<QString>("base");   // "-": no row; "none": no base at all
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("report"); // added, replaced, combined, removed or ""
        QTest::newRow("unchanged") << "A" << "A" << "A" << "A" << "";
        QTest::newRow("changed here") << "A" << "B" << "A" << "B" << "";
        QTest::newRow("changed there") << "A" << "A" << "B" << "B" << "replaced";
        QTest::newRow("changed alike") << "A" << "B" << "B" << "B" << "";
        // Both sides changed the day in different ways, so both bodies are kept, ours first.
        QTest::newRow("changed differently") << "A" << "B" << "C" << "B|C" << "combined";
        QTest::newRow("added here") << "-" << "A" << "-" << "A" << "";
        QTest::newRow("added there") << "-" << "-" << "A" << "A" << "added";
        QTest::newRow("added alike") << "-" << "A" << "A" << "A" << "";
        QTest::newRow("added differently") << "-" << "A" << "B" << "A|B" << "combined";
        QTest::newRow("emptied there") << "A" << "A" << "" << "" << "replaced";
        // Removed on their side and unchanged here, so the removal is taken.
        QTest::newRow("removed there, left here") << "A" << "A" << "-" << "-" << "removed";
        // A change on one side wins over a removal on the other, so no body is lost.
        QTest::newRow("removed there, changed here") << "A" << "B" << "-" << "B" << "";
        QTest::newRow("removed here, left there") << "A" << "-" << "A" << "-" << "";
        // Their changed body comes back into ours and is reported as added.
        QTest::newRow("removed here, changed there") << "A" << "-" << "B" << "B" << "added";
        QTest::newRow("no base, alike") << "none" << "A" << "A" << "A" << "";
        QTest::newRow("no base, different") << "none" << "A" << "B" << "A|B" << "combined";
        QTest::newRow("no base, only there") << "none" << "-" << "B" << "B" << "added";
        QTest::newRow("no base, only here") << "none" << "A" << "-" << "A" << "";
        // A picture body of 2000 hex digits, so combining has to keep long bodies whole on both
        // sides.
        const QString picture = "{\\rtf1{\\pict\\pngblip " + QString(2000, 'f') + "}}";
        QTest::newRow("pictures on both sides") << "A" << picture + "mine" << picture + "theirs"
                                                << picture + "mine|" + picture + "theirs" << "combined";
    }
    void aDayOnBothSides()
    {
        QFETCH(QString, base);
        QFETCH(QString, ours);
        QFETCH(QString, theirs);
        QFETCH(QString, result);
        QFETCH(QString, report);
        // With "none", b is built without the day and is then not passed at all.
        Journal o(DayOf(ours)), t(DayOf(theirs)), b(DayOf(base == "none" ? "-" : base));
        const DaySnapshot baseDays = SnapshotOf(b.side());
        // Merges theirs into ours in place; the base is null when the row says "none".
        const MergeReport merged = MergeJournal(o.side(), t.side(), base == "none" ? nullptr : &baseDays, Both);
        // The result is read from ours, the side the merge writes.
        QCOMPARE(o.days(), DayOf(result));
        const QStringList kinds{"added", "replaced", "combined", "removed"};
        // The day lists in the same order as kinds: the list the report names holds the one day
        // and the others stay empty; with no report, all four are empty.
        const std::vector<double>* lists[] = {&merged.added, &merged.replaced, &merged.combined, &merged.removed};
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(lists[i]->size(), std::size_t(kinds[i] == report ? 1 : 0));
        // Changed is true exactly when a report is expected, so a change that ours already holds
        // counts as none.
        QCOMPARE(merged.Changed(), !report.isEmpty());
        QCOMPARE(t.days(), DayOf(theirs)); // theirs is only read
    }

    void conflictCopiesAreKnownByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copy");
        QTest::newRow("Syncthing") << "Journal.sync-conflict-20261213-101010-ABCDEF7.cds" << true;
        QTest::newRow("Nextcloud") << "Journal (conflicted copy 2026-12-13 101010).cds" << true;
        QTest::newRow("Dropbox") << "Journal (Ann's conflicted copy 2026-12-13).cds" << true;
        QTest::newRow("Dropbox, a second one") << "Journal (Ann's conflicted copy 2026-12-13) (1).cds" << true;
        QTest::newRow("the journal") << "Journal.cds" << false;
        QTest::newRow("another file's copy") << "Settings.sync-conflict-20261213-101010-ABCDEF7.cds" << false;
        QTest::newRow("another extension") << "Journal.sync-conflict-20261213-101010-ABCDEF7.txt" << false;
        QTest::newRow("a backup") << "Journal-2026-12-13.cds" << false;
        QTest::newRow("the user's own copy") << "Journal (copy).cds" << false;
        QTest::newRow("a half-written one") << "Journal.sync-conflict-2026.cds" << false;
    }
    void conflictCopiesAreKnownByName()
    {
        QFETCH(QString, name);
        // QTEST compares with the row's "copy" column: only a name for a copy of Journal.cds, with
        // the same extension and a complete conflict mark, is a copy.
        QTEST(IsConflictCopyName(name.toStdString(), "Journal.cds"), "copy");
    }

    // Random journals of sixty days on three sides: the merge keeps every body written on
    // either side since the base, drops only what one side removed and the other left, and
    // the same file merged again, with itself as the base, changes nothing.
    void randomJournalsLoseNoBody()
    {
        // A fixed seed, so each run draws the same sixty rounds.
        QRandomGenerator random(20261213);
        for (int round = 0; round < 60; ++round) {
            Days base, ours, theirs;
            for (int day = 0; day < 60; ++day) {
                const double date = kDay20100908 + day;
                // About three days in four are in the base.
                const bool inBase = random.bounded(4) != 0;
                const std::string original = "base " + std::to_string(day);
                if (inBase)
                    base[date] = original;
                for (Days* side : {&ours, &theirs}) {
                    // For each side, one draw in five gives a new body and one in five gives no
                    // row; the other three keep the base body when the day has one.
                    switch (random.bounded(5)) {
                    case 0: // changed or added
                        (*side)[date] = (side == &ours ? "ours " : "theirs ") + std::to_string(day) +
                                        std::string(random.bounded(3), '!');
                        break;
                    case 1: // removed, or never there
                        break;
                    default:
                        if (inBase)
                            (*side)[date] = original;
                    }
                }
            }
            Journal b(base), o(ours), t(theirs);
            const DaySnapshot baseDays = SnapshotOf(b.side());
            MergeJournal(o.side(), t.side(), &baseDays, Both);
            const Days merged = o.days();
            for (const auto& [date, body] : base) {
                // count is tested first so that operator[] cannot add an empty entry to the map.
                const bool oursLeft = ours.count(date) && ours[date] == body;
                const bool theirsLeft = theirs.count(date) && theirs[date] == body;
                // A day that one side removed while the other left it as in the base must be gone.
                if ((!ours.count(date) && theirsLeft) || (!theirs.count(date) && oursLeft))
                    QVERIFY(!merged.count(date)); // removed on one side, left on the other
            }
            for (const Days* side : {&ours, &theirs})
                for (const auto& [date, body] : *side)
                    if (!base.count(date) || base[date] != body)
                        QVERIFY2(merged.count(date) && merged.at(date).find(body) != std::string::npos,
                                 qPrintable(QString("round %1, a body of day %2 is lost").arg(round).arg(date)));
            // Theirs is the base of the next merge: the same file again brings nothing twice.
            const DaySnapshot theirsDays = SnapshotOf(t.side());
            // With theirs as the base, theirs holds nothing new, so the second merge reports
            // nothing and ours stays as the first merge left it.
            QVERIFY(!MergeJournal(o.side(), t.side(), &theirsDays, Both).Changed());
            QCOMPARE(o.days(), merged);
        }
    }
};

QTEST_GUILESS_MAIN(TestJournalMerge)
#include "tst_journalmerge.moc"
