#include "editor/link_opening.h"

#include "editor/picture_commands.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QUrl>

namespace quill {

namespace {

// A browser drops white space and control characters from an address before it reads the
// scheme, so "java\tscript:" runs as well.
bool RunsScript(const QString& target)
{
    QString compact;
    compact.reserve(target.size());
    for (const QChar c : target)
        if (c > u' ' && c != QChar(0x7F))
            compact += c.toLower();
    for (const char* scheme : {"javascript:", "vbscript:", "data:"})
        if (compact.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

// The local file a target names: a "file:" address or an absolute path (which the opener
// takes as a file); empty for anything else.
QString LocalFileOf(const QString& target)
{
    if (QFileInfo(target).isAbsolute())
        return target;
    const QUrl url(target, QUrl::TolerantMode);
    if (url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return url.toLocalFile();
    return {};
}

// Kinds of file the desktop's opener runs rather than shows.
bool IsProgramType(const QMimeType& type)
{
    for (const char* name : {"application/x-desktop", "application/x-executable", "application/x-pie-executable",
                             "application/x-shellscript", "application/x-ms-dos-executable", "application/x-msdownload",
                             "application/vnd.microsoft.portable-executable", "application/x-msi",
                             "application/x-ms-shortcut", "application/vnd.appimage", "application/x-iso9660-appimage",
                             "application/x-java-archive", "application/x-java-jnlp-file"})
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

bool BeginsWithHashBang(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

// Why the file must not be opened, or nothing. Links are followed: what counts is the file
// the opener would get.
QString WhyNotOpened(const QString& path)
{
    const QFileInfo named(path);
    if (!named.exists())
        return {};
    const QFileInfo file(named.canonicalFilePath());
    if (file.isDir())
        return {};
    const auto launcher = [](const QFileInfo& info) {
        return info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
    };
    if (launcher(named) || launcher(file))
        return QStringLiteral("it is a desktop launcher, which starts a program");
    if (BeginsWithHashBang(file.filePath()))
        return QStringLiteral("it is a script (it begins with “#!”), which would run as a program");
    if (file.isExecutable())
        return QStringLiteral("it is a program (the file may be executed)");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    if (IsProgramType(type))
        return QStringLiteral("it is a program (%1)").arg(type.comment());
    return {};
}

// An address as written and as meant compare alike: letter case of the scheme and host,
// "www." without "http://", a trailing slash and "." path segments make no difference.
QString Comparable(const QString& address)
{
    const QString trimmed = address.trimmed();
    QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return trimmed;
    if (url.path() == u"/")
        url.setPath(QString());
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash).toString(QUrl::FullyEncoded);
}

bool ShowsWhereItGoes(const QString& target, const QString& shown)
{
    if (shown.trimmed().isEmpty() || target == shown)
        return true;
    const QUrl url(target, QUrl::TolerantMode);
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 &&
        url.path().compare(shown.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    return Comparable(target) == Comparable(shown);
}

// A target as a message names it: a very long one (a data address, say) cut in the middle.
QString Named(const QString& target)
{
    constexpr qsizetype kLongest = 300;
    if (target.size() <= kLongest)
        return target;
    return target.left(kLongest / 2) + QChar(0x2026) + target.right(kLongest / 2);
}

} // namespace

LinkDecision DecideLink(const QString& linkText, const QString& shown)
{
    LinkDecision decision;
    decision.target = LinkTarget(linkText);
    if (RunsScript(decision.target)) {
        decision.action = LinkDecision::Action::Refuse;
        decision.message = QStringLiteral("The link “%1” is not opened: it would run a script.").arg(Named(decision.target));
        return decision;
    }
    if (const QString path = LocalFileOf(decision.target); !path.isEmpty()) {
        if (const QString why = WhyNotOpened(path); !why.isEmpty()) {
            decision.action = LinkDecision::Action::Refuse;
            decision.message = QStringLiteral("“%1” is not opened: %2. A link in an entry never starts a program.")
                                   .arg(QDir::toNativeSeparators(path), why);
            return decision;
        }
    }
    if (!ShowsWhereItGoes(linkText, shown)) {
        decision.action = LinkDecision::Action::Ask;
        decision.message = QStringLiteral("This link opens %1. Open it?").arg(Named(decision.target));
    }
    return decision;
}

void OpenLink(QWidget* parent, const QString& linkText, const QString& shown)
{
    const LinkDecision decision = DecideLink(linkText, shown);
    switch (decision.action) {
    case LinkDecision::Action::Refuse:
        ShowInformation(parent, decision.message);
        return;
    case LinkDecision::Action::Ask:
        if (CurrentDialogs().Ask(parent, MessageKind::Information, QGuiApplication::applicationDisplayName(),
                                 decision.message, {QStringLiteral("Open"), QStringLiteral("Cancel")}) != 0)
            return;
        break;
    case LinkDecision::Action::Open:
        break;
    }
    // A link that cannot be opened says nothing, as the opener shows its own failure.
    ShellOpen(decision.target);
}

} // namespace quill
