// One entry made of two, as a merge keeps a day written on two computers: the text, formats,
// lists and pictures of both, a line between them, and nothing else.
#include "support.h"

#include "platform/richedit/document_builder.h"
#include "platform/richedit/entry_combine.h"
#include "platform/richedit/picture_object.h"
#include "platform/richedit/plain_text.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace quill;
using namespace quill::richtext;

namespace {

const QString kLine = QString::fromUtf8("— Written on another computer —");

int Pictures(const QTextDocument& document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (IsPicture(it.fragment().charFormat()))
                ++count;
    return count;
}

QTextDocument* Loaded(std::string_view rtf)
{
    auto* document = new QTextDocument; // owned by the caller's QScopedPointer
    LoadRtf(*document, rtf, {});
    return document;
}

} // namespace

class TestEntryCombine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bothEntriesKeepTheirText_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (const QString& first : testsupport::SampleBodies())
            for (const QString& second : {QString("formatting.rtf"), QString("picture-png.rtf"), QString("plain-body.dat")})
                QTest::newRow(qPrintable(first + " + " + second)) << first << second;
    }
    void bothEntriesKeepTheirText()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const std::string a = testsupport::ReadFile(testsupport::SampleRtfDir() + "/" + first);
        const std::string b = testsupport::ReadFile(testsupport::SampleRtfDir() + "/" + second);
        const std::string both = CombineEntries(a, b, kLine);
        QCOMPARE(BodyPlainText(both), BodyPlainText(a) + "\n" + kLine + "\n" + BodyPlainText(b));
        // A body that is no RTF (plain text) loads as no document here, and has no picture.
        const QScopedPointer<QTextDocument> combined(Loaded(both)), firstDoc(Loaded(a)), secondDoc(Loaded(b));
        QCOMPARE(Pictures(*combined), Pictures(*firstDoc) + Pictures(*secondDoc));
    }

    // Formats and lists stay where they were: the second entry's bold text is bold, and the
    // line after a list is no item of it.
    void formatsAndListsStayTheirs()
    {
        const std::string list = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}"
                                 "\\fi-360\\li720\\f0\\fs20 item one\\par}";
        const std::string bold = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\f0\\fs28 plain \\b strong\\b0\\par}";
        const QScopedPointer<QTextDocument> combined(Loaded(CombineEntries(list, bold, kLine)));
        const QTextBlock item = combined->begin();
        QVERIFY(item.textList());
        const QTextBlock line = item.next();
        QCOMPARE(line.text(), kLine);
        QVERIFY(!line.textList());
        QCOMPARE(line.charFormat().font().family(), item.charFormat().font().family());
        const QTextBlock second = line.next();
        QCOMPARE(second.text(), QString("plain strong"));
        QTextBlock::iterator it = second.begin();
        QVERIFY(!it.fragment().charFormat().font().bold());
        ++it;
        QCOMPARE(it.fragment().text(), QString("strong"));
        QVERIFY(it.fragment().charFormat().font().bold());
        QCOMPARE(it.fragment().charFormat().font().family(), QString("Times New Roman"));
    }
};

QTEST_MAIN(TestEntryCombine)
#include "tst_entrycombine.moc"
