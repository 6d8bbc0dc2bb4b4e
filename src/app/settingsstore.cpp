/*
 * Reads and writes the program's settings: the password-and-font table kept in Settings.cds in the
 * data folder, and the font and spelling sections of an INI file. Opening the table creates the
 * file only when nothing at all is at its path, then turns change logging off and hooks the daily
 * backups. The INI readers fall back to the same defaults that the structs carry when a key is
 * missing.
 */
#include "app/settingsstore.h"

#include "app/safekeeping.h"

#include "platform/ansi.h"
#include "platform/datadir.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "storage/fileio.h"

namespace quill {

SettingsFields DeclareSettingsFields(MemTable& table)
{
    // The braces bind the struct's references in member order, so each AddField result lands in
    // the member at the same position.
    return {table.AddField("Password", FieldType::String, 20), table.AddField("FontName", FieldType::String, 50),
            table.AddField("FontSize", FieldType::Integer), table.AddField("FontColor", FieldType::Integer)};
}

void OpenSettingsTable(MemTable& table)
{
    table.SetFileName((DataDirectory() + QStringLiteral("Settings.cds")).toStdString());
    // Only a file that is not there at all starts empty: a folder or a link to nothing in
    // its place cannot be read, and must not be written over.
    if (NothingAt(table.FileName()))
        table.CreateTable();
    table.Open();
    table.SetLogChanges(false);
    // Hooked after the open, so only the writes that follow keep backups.
    KeepDailyBackupsOf(table);
}

std::optional<DefaultFont> StoredDefaultFont(const MemTable& table, const SettingsFields& fields)
{
    // No row means no stored font, and the caller keeps its own default.
    if (table.IsEmpty())
        return std::nullopt;
    // The face name is stored in the ANSI encoding and converted by FromAnsi; the colour is stored
    // as an integer and cast back to TColor.
    return DefaultFont{FromAnsi(fields.FontName.AsString()), fields.FontSize.AsInteger(),
                       static_cast<TColor>(fields.FontColor.AsInteger())};
}

FontSettings ReadFontSettings(const QString& path)
{
    const IniFile ini(path);
    FontSettings settings;
    settings.name = ini.ReadString(QStringLiteral("Font"), QStringLiteral("Name"), QStringLiteral("Arial"));
    settings.charset = ini.ReadInteger(QStringLiteral("Font"), QStringLiteral("Charset"), 1);
    // Skip is stored as a number; any value other than 0 turns it on.
    settings.skip = ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Skip"), 0) != 0;
    return settings;
}

void WriteFontSettings(const QString& path, const FontSettings& settings)
{
    IniFile ini(path);
    ini.WriteString(QStringLiteral("Font"), QStringLiteral("Name"), settings.name);
    ini.WriteInteger(QStringLiteral("Font"), QStringLiteral("Charset"), settings.charset);
    // Written as the text "1" or "0", which ReadInteger reads back as a number.
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Skip"), settings.skip ? QStringLiteral("1") : QStringLiteral("0"));
}

SpellingSettings ReadSpellingSettings(const QString& path)
{
    const IniFile ini(path);
    SpellingSettings settings;
    settings.check = ini.ReadInteger(QStringLiteral("Spelling"), QStringLiteral("Check"), 1) != 0;
    // Trimmed so stray spaces do not change the dictionary's name; empty when the key is absent.
    settings.language = ini.ReadString(QStringLiteral("Spelling"), QStringLiteral("Language"), QString()).trimmed();
    return settings;
}

void WriteSpellingSettings(const QString& path, const SpellingSettings& settings)
{
    IniFile ini(path);
    ini.WriteString(QStringLiteral("Spelling"), QStringLiteral("Check"), settings.check ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(QStringLiteral("Spelling"), QStringLiteral("Language"), settings.language);
}

} // namespace quill
