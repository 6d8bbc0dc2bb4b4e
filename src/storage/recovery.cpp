#include "storage/recovery.h"

#include "storage/crc32c.h"
#include "storage/errors.h"
#include "storage/fileio.h"
#include "storage/little_endian.h"
#include "storage/memtable.h"
#include "storage/sealed.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

constexpr std::string_view kMagic = "QRL1";
constexpr std::size_t kHeader = 4 + 8 + 4; // magic, date, length
// A sealed record: the mark, the sealed part's length (32 bits), and the sealed part, which
// holds the date and the body.
constexpr std::string_view kSealedMagic = "QRS1";
// The same with references to bytes of the journal's file.
constexpr std::string_view kMagic2 = "QRL2";
constexpr std::string_view kSealedMagic2 = "QRS2";
constexpr std::size_t kSealedHeader = 4 + 4;
constexpr std::uint32_t kMaxBody = 0x7FFFFFFF;

const std::array<std::uint32_t, 256>& CrcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Journal" and ".cds" of ".../Journal.cds".
std::pair<std::string, std::string> StemAndExtension(const std::string& path)
{
    const std::string name = NameOf(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

bool IsDay(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc)
{
    const auto& table = CrcTable();
    crc = ~crc;
    for (const char ch : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string RecoveryLog::EncodeRecord(double date, std::string_view body)
{
    if (body.size() > kMaxBody)
        throw TableError("Entry is too large for the recovery log");
    std::string record(kMagic);
    std::uint64_t bits;
    std::memcpy(&bits, &date, sizeof bits);
    PutLE(record, bits, 8);
    PutLE(record, body.size(), 4);
    record.append(body);
    PutLE(record, Crc32(std::string_view(record).substr(kMagic.size())), 4);
    return record;
}

namespace {

// The body's place of a record with references.
std::string WithReferences(const RecoveryLog::Record& record)
{
    std::string out;
    PutLE(out, record.body.size(), 4);
    out += record.body;
    PutLE(out, record.references.size(), 4);
    for (const RecoveryLog::Reference& r : record.references) {
        PutLE(out, r.position, 8);
        PutLE(out, r.at, 8);
        PutLE(out, r.size, 4);
        PutLE(out, r.crc, 4);
    }
    return out;
}

// The body and references of the body's place of a record "QRL2" or "QRS2"; false when it
// does not hold them whole.
bool ReadReferences(std::string_view in, RecoveryLog::Record& record)
{
    if (in.size() < 8)
        return false;
    const std::uint64_t length = GetLE(in, 0, 4);
    if (length > in.size() - 8)
        return false;
    const std::uint64_t count = GetLE(in, 4 + length, 4);
    if (count > (in.size() - 8 - length) / 24 || (in.size() - 8 - length) != count * 24)
        return false;
    record.body.assign(in.substr(4, length));
    record.references.clear();
    for (std::size_t i = 0, at = 8 + length; i < count; ++i, at += 24) {
        RecoveryLog::Reference r;
        r.position = GetLE(in, at, 8);
        r.at = GetLE(in, at + 8, 8);
        r.size = static_cast<std::uint32_t>(GetLE(in, at + 16, 4));
        r.crc = static_cast<std::uint32_t>(GetLE(in, at + 20, 4));
        if (r.position > record.body.size())
            return false;
        record.references.push_back(r);
    }
    return true;
}

} // namespace

std::string RecoveryLog::Encode(const Record& record) const
{
    if (record.references.empty())
        return Encode(record.date, record.body);
    std::string encoded = Encode(record.date, WithReferences(record));
    // The same layout, told apart by its mark.
    encoded.replace(0, 4, key_ ? kSealedMagic2 : kMagic2);
    if (!key_) {
        encoded.resize(encoded.size() - 4);
        PutLE(encoded, Crc32(std::string_view(encoded).substr(kMagic.size())), 4);
    }
    return encoded;
}

std::string RecoveryLog::Encode(double date, std::string_view body) const
{
    if (!key_)
        return EncodeRecord(date, body);
    if (body.size() > kMaxBody - 8 - kMessageOverhead)
        throw TableError("Entry is too large for the recovery log");
    std::string plain;
    plain.reserve(8 + body.size());
    std::uint64_t bits;
    std::memcpy(&bits, &date, sizeof bits);
    PutLE(plain, bits, 8);
    plain.append(body);
    const std::string sealed = SealMessage(*key_, plain, kSealedMagic);
    std::string record(kSealedMagic);
    PutLE(record, sealed.size(), 4);
    record.append(sealed);
    return record;
}

namespace {

// The size of the intact record at `at`, or 0 when there is none there; the record goes to
// `out` when given. A sealed record is intact when `key` opens it.
std::size_t RecordAt(std::string_view in, std::size_t at, const SealKey* key, RecoveryLog::Record* out)
{
    const std::string_view mark = in.substr(at, kMagic.size());
    const bool references = mark == kMagic2 || mark == kSealedMagic2;
    if (mark == kSealedMagic || mark == kSealedMagic2) {
        if (!key || in.size() - at < kSealedHeader)
            return 0;
        const std::uint64_t length = GetLE(in, at + 4, 4);
        if (length > kMaxBody || in.size() - at - kSealedHeader < length)
            return 0;
        const std::optional<std::string> plain = OpenMessage(*key, in.substr(at + kSealedHeader, length), kSealedMagic);
        if (!plain || plain->size() < 8)
            return 0;
        RecoveryLog::Record record;
        if (references ? !ReadReferences(std::string_view(*plain).substr(8), record) : false)
            return 0;
        if (out) {
            const std::uint64_t bits = GetLE(*plain, 0, 8);
            std::memcpy(&out->date, &bits, sizeof bits);
            out->body = references ? std::move(record.body) : plain->substr(8);
            out->references = std::move(record.references);
        }
        return kSealedHeader + length;
    }
    if ((mark != kMagic && mark != kMagic2) || in.size() - at < kHeader + 4)
        return 0;
    const std::uint64_t length = GetLE(in, at + 12, 4);
    if (length > kMaxBody || in.size() - at - kHeader - 4 < length)
        return 0;
    const std::string_view covered = in.substr(at + kMagic.size(), 12 + length);
    if (Crc32(covered) != GetLE(in, at + kHeader + length, 4))
        return 0;
    RecoveryLog::Record record;
    if (references && !ReadReferences(in.substr(at + kHeader, length), record))
        return 0;
    if (out) {
        const std::uint64_t bits = GetLE(in, at + 4, 8);
        std::memcpy(&out->date, &bits, sizeof bits);
        if (references)
            out->body = std::move(record.body);
        else
            out->body.assign(in.substr(at + kHeader, length));
        out->references = std::move(record.references);
    }
    return kHeader + length + 4;
}

// Where the next record's mark may be, from `from` on.
std::size_t NextMark(std::string_view in, std::size_t from)
{
    for (std::size_t at = in.find("QR", from); at != std::string_view::npos; at = in.find("QR", at + 1)) {
        const std::string_view mark = in.substr(at, kMagic.size());
        if (mark == kMagic || mark == kSealedMagic || mark == kMagic2 || mark == kSealedMagic2)
            return at;
    }
    return std::string_view::npos;
}

struct Scan {
    std::size_t intactEnd = 0; // where the last intact record ends
    int damaged = 0;
    bool tornTail = false;
};

// Walks the records of one file, passing damage over to the next intact record (a torn or
// damaged record's own length cannot be trusted, so the next one is looked for by its mark
// and checked whole). Each intact record goes to `records` when given.
Scan ScanRecords(std::string_view in, const SealKey* key, std::vector<RecoveryLog::Record>* records)
{
    Scan scan;
    bool inDamage = false;
    std::size_t at = 0;
    RecoveryLog::Record record;
    while (at < in.size()) {
        if (const std::size_t size = RecordAt(in, at, key, records ? &record : nullptr)) {
            if (inDamage)
                ++scan.damaged;
            inDamage = false;
            if (records)
                records->push_back(std::move(record));
            at += size;
            scan.intactEnd = at;
            continue;
        }
        inDamage = true;
        at = NextMark(in, at + 1);
    }
    scan.tornTail = inDamage;
    return scan;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadLogFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

TableError WriteFailure(const std::string& path, int error)
{
    return TableError("Cannot write to file " + path + "\n\n" + ReasonText(error));
}

} // namespace

std::string RecoveryLog::FileNumbered(int n) const
{
    return n == 1 ? path_ : path_ + "." + std::to_string(n);
}

int RecoveryLog::LastFileNumber() const
{
    int last = ::access(path_.c_str(), F_OK) == 0 ? 1 : 0;
    for (int n = 2; ::access(FileNumbered(n).c_str(), F_OK) == 0; ++n)
        last = n;
    return last;
}

std::vector<std::string> RecoveryLog::Files() const
{
    std::vector<std::string> files;
    if (::access(path_.c_str(), F_OK) == 0)
        files.push_back(path_);
    for (int n = 2; ::access(FileNumbered(n).c_str(), F_OK) == 0; ++n)
        files.push_back(FileNumbered(n));
    return files;
}

void RecoveryLog::Append(double date, std::string_view body)
{
    Append(Record{date, std::string(body), {}});
}

void RecoveryLog::Append(const Record& entry)
{
    const std::string record = Encode(entry);
    const int last = LastFileNumber();
    const std::string path = FileNumbered(last == 0 ? 1 : continueInNewFile_ ? last + 1 : last);
    bool created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0)
        throw WriteFailure(path, errno);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    int error = end < 0 ? errno : WriteToFile(fd, record);
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    if (error == 0 && created)
        error = SyncFolderOf(path); // the new file's name must outlive a power cut too
    if (error != 0) {
        // What was written of the record must not stay in front of the next one; a file
        // that cannot be cut back is left as it is, and the next record starts a new one.
        continueInNewFile_ = end < 0 || CutFile(fd, static_cast<std::uint64_t>(end)) != 0;
        ::close(fd);
        throw WriteFailure(path, error);
    }
    continueInNewFile_ = false;
    if (::close(fd) != 0)
        throw WriteFailure(path, errno);
}

bool RecoveryLog::Exists() const
{
    return !Files().empty();
}

RecoveryLog::Contents RecoveryLog::Read() const
{
    Contents contents;
    bool anyBytes = false;
    for (const std::string& path : Files()) {
        const std::optional<std::string> bytes = ReadLogFile(path);
        if (!bytes) {
            anyBytes = true; // something is there that cannot be read
            ++contents.damaged;
            continue;
        }
        anyBytes = anyBytes || !bytes->empty();
        const Scan scan = ScanRecords(*bytes, key_.get(), &contents.records);
        // A continuation starts after damage: damage at the end of an earlier file counts as
        // damage between records, not as the log's end.
        if (contents.tornTail)
            ++contents.damaged;
        contents.damaged += scan.damaged;
        contents.tornTail = scan.tornTail;
    }
    if (contents.records.empty() && anyBytes) {
        contents.unreadable = true;
        contents.damaged = 0;
        contents.tornTail = false;
    }
    return contents;
}

void RecoveryLog::CutBack()
{
    const std::vector<std::string> files = Files();
    if (files.empty())
        return;
    const std::string& last = files.back();
    const std::optional<std::string> bytes = ReadLogFile(last);
    if (!bytes) {
        continueInNewFile_ = true;
        return;
    }
    const Scan scan = ScanRecords(*bytes, key_.get(), nullptr);
    if (scan.intactEnd == bytes->size())
        return;
    const int fd = ::open(last.c_str(), O_WRONLY | O_CLOEXEC);
    const bool cut = fd >= 0 && CutFile(fd, scan.intactEnd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!cut)
        continueInNewFile_ = true;
}

std::uint64_t RecoveryLog::Size() const
{
    std::uint64_t size = 0;
    for (const std::string& path : Files())
        size += FileSize(path);
    return size;
}

std::uint64_t RecoveryLog::Compact()
{
    const Contents contents = Read();
    if (contents.unreadable)
        return Size();
    // The last record of each day, kept where its last appending put it.
    std::vector<const Record*> kept;
    std::set<double> days;
    for (auto it = contents.records.rbegin(); it != contents.records.rend(); ++it)
        if (days.insert(it->date).second)
            kept.push_back(&*it);
    std::vector<std::string> records;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        records.push_back(Encode(**it));
    std::vector<std::string_view> pieces(records.begin(), records.end());
    const std::vector<std::string> files = Files();
    ReplaceFile(path_, pieces);
    // The continuations hold nothing the new file lacks; one left by a crash here replays
    // the same last records of its days again.
    for (std::size_t i = files.size(); i-- > 0;)
        if (files[i] != path_)
            ::unlink(files[i].c_str());
    continueInNewFile_ = false;
    return Size();
}

void RecoveryLog::Remove()
{
    // The continuations first: a crash in between leaves a log that still reads in order.
    const std::vector<std::string> files = Files();
    for (std::size_t i = files.size(); i-- > 0;)
        ::unlink(files[i].c_str());
    continueInNewFile_ = false;
}

std::string RecoveryLog::FreeNameFor(const std::string& day) const
{
    std::string aside = path_ + "-" + day;
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = path_ + "-" + day + "-" + std::to_string(n);
    return aside;
}

std::string RecoveryLog::SetAside(const std::string& day) const
{
    const std::string aside = FreeNameFor(day);
    const std::vector<std::string> files = Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = i == 0 ? aside : aside + "." + std::to_string(i + 1);
        if (::rename(files[i].c_str(), name.c_str()) != 0)
            throw WriteFailure(name, errno);
    }
    return aside;
}

std::string RecoveryLog::KeepCopy(const std::string& day) const
{
    std::string bytes;
    for (const std::string& path : Files())
        if (const std::optional<std::string> contents = ReadLogFile(path))
            bytes += *contents;
    const std::string copy = FreeNameFor(day);
    ReplaceFile(copy, {bytes});
    return copy;
}

namespace {

// The body a record stands for: its bytes, with those it refers to found in the table's file
// where it says, or else in a picture of the day's entry of the same size and checksum.
std::string ResolvedBody(const RecoveryLog::Record& record, MemTable& table, Field& body, int& missing)
{
    if (record.references.empty())
        return record.body;
    std::string out;
    std::size_t from = 0;
    std::optional<Bytes> entry;
    for (const RecoveryLog::Reference& r : record.references) {
        if (r.position < from)
            continue; // out of order: damage that passed the check
        out.append(record.body, from, r.position - from);
        from = r.position;
        std::optional<Bytes> found;
        if (table.Source()) {
            try {
                Bytes bytes = table.Source()->Read(r.at, r.size);
                if (Crc32c(bytes.view()) == r.crc)
                    found = std::move(bytes);
            } catch (const TableError&) {
            }
        }
        if (!found) {
            if (!entry)
                entry = !table.IsEmpty() && table.FindKey(record.date) ? body.BlobBytes() : Bytes();
            if (const std::optional<std::string_view> run = Blob::FindRun(entry->view(), r.size, r.crc))
                found = Bytes(std::string(*run));
        }
        if (found)
            out.append(found->view());
        else
            ++missing;
    }
    out.append(record.body, from);
    return out;
}

} // namespace

RecoveryLog::Record RecordOf(double date, const Blob& body)
{
    RecoveryLog::Record record{date, {}, {}};
    for (const Blob::Piece& piece : body.Pieces()) {
        if (piece.InSource() && piece.crc != 0)
            record.references.push_back({record.body.size(), piece.at, piece.size, piece.crc});
        else
            record.body += piece.InSource() ? body.Source()->Read(piece.at, piece.size).view() : piece.bytes.view();
    }
    return record;
}

int ReplayRecords(MemTable& table, Field& date, Field& body, const RecoveryLog::Contents& contents, int* missing)
{
    std::set<double> days;
    int notFound = 0;
    for (const RecoveryLog::Record& record : contents.records) {
        try {
            const std::string resolved = ResolvedBody(record, table, body, notFound);
            if (!table.IsEmpty() && table.FindKey(record.date)) {
                table.Edit();
            } else {
                table.Insert();
                date.SetAsDateTime(record.date);
            }
            MemoryStream stream(resolved);
            body.LoadFromStream(stream);
            table.Post();
            days.insert(record.date);
        } catch (...) {
            table.Cancel();
            throw;
        }
    }
    if (missing)
        *missing = notFound;
    return static_cast<int>(days.size());
}

namespace {

std::optional<std::string> g_stateDirectory;

std::string StateDirectory()
{
    if (g_stateDirectory)
        return *g_stateDirectory;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/quillmere";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state/quillmere";
}

// Makes the folder and its missing parents, the folder itself for the user alone.
void MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

// The journal's whole path, with the links on its way and the one it may be resolved.
std::string RealPathOf(const std::string& journalPath)
{
    const std::string target = ReplacementTarget(journalPath);
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real))
        return target;
    return std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
}

} // namespace

std::string ComputerStateFileOf(const std::string& journalPath, const std::string& suffix)
{
    const std::string real = RealPathOf(journalPath);
    if (sodium_init() < 0)
        throw TableError("The encryption library could not start");
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(real.data()), real.size());
    char hex[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", hash[i]);
    const std::string folder = StateDirectory();
    MakeFolders(folder);
    return folder + "/" + real.substr(real.find_last_of('/') + 1) + "-" + hex + suffix;
}

namespace testing {
void SetStateDirectory(std::optional<std::string> folder)
{
    g_stateDirectory = std::move(folder);
}
} // namespace testing

std::string JournalLock::LockPathOf(const std::string& journalPath)
{
    return ComputerStateFileOf(journalPath, ".lock");
}

JournalLock::JournalLock(const std::string& journalPath)
{
    const std::string path = LockPathOf(journalPath);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // a folder that cannot be written has no lock; nobody else can take one either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldByAnother_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

JournalLock::~JournalLock()
{
    if (fd_ >= 0)
        ::close(fd_); // drops the lock; the file stays, as an unlocked file means nothing
}

bool JournalLock::HeldElsewhere(const std::string& journalPath)
{
    const int fd = ::open(LockPathOf(journalPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

std::string DailyBackups::BackupName(const std::string& file, const std::string& day)
{
    const auto [stem, extension] = StemAndExtension(file);
    return stem + "-" + day + extension;
}

std::vector<std::string> DailyBackups::List(const std::string& file) const
{
    const auto [stem, extension] = StemAndExtension(file);
    std::vector<std::string> names;
    DIR* folder = ::opendir(folder_.c_str());
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() == stem.size() + 11 + extension.size() && name.starts_with(stem + "-") &&
            name.ends_with(extension) && IsDay(name.substr(stem.size() + 1, 10)))
            names.emplace_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end()); // the day in the name sorts them by age
    return names;
}

std::string DailyBackups::Keep(const std::string& file, const std::string& day) const
{
    if (::mkdir(folder_.c_str(), 0700) == 0)
        SyncFolderOf(folder_);
    else if (errno != EEXIST)
        return "Cannot create folder " + folder_ + ": " + std::strerror(errno);
    const std::string backup = folder_ + "/" + BackupName(file, day);
    if (::access(backup.c_str(), F_OK) == 0)
        return {}; // the day has its backup: the journal as it was before the day's first close
    if (::link(file.c_str(), backup.c_str()) == 0) {
        // The new name must be on disk before the rename that follows takes the old one.
        if (const int error = SyncFolderOf(backup); error != 0)
            return "Cannot create file " + backup + "\n\n" + ReasonText(error);
    } else {
        // Another file system: a copy, through a new file that is renamed into place whole.
        try {
            ReplaceFile(backup, {ReadWholeFile(file).view()});
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    std::vector<std::string> backups = List(file);
    const std::size_t kept = static_cast<std::size_t>(std::max(kept_, 1));
    for (std::size_t i = 0; i + kept < backups.size(); ++i)
        ::unlink((folder_ + "/" + backups[i]).c_str());
    return {};
}

namespace {

// Gives `file` a second name no file has yet, beside it: a hard link, so that the file keeps
// its place until the backup replaces it whole. What cannot be linked (a folder) is renamed.
std::string KeepAside(const std::string& file)
{
    for (int n = 1;; ++n) {
        std::string aside = file + ".damaged";
        if (n > 1)
            aside.append("-").append(std::to_string(n)); // appended: GCC 12 warns wrongly of "-" + string
        if (::link(file.c_str(), aside.c_str()) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno == EPERM && ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        throw TableError("Cannot keep " + file + " as " + aside + ": " + std::strerror(errno));
    }
}

} // namespace

std::string RestoreBackup(const std::string& backup, const std::string& file)
{
    const Bytes contents = ReadWholeFile(backup);
    // A journal that is a link to a synced folder: its target is the damaged file.
    const std::string damaged = ReplacementTarget(file);
    const std::string aside = KeepAside(damaged);
    try {
        ReplaceFile(file, {contents.view()});
    } catch (...) {
        struct stat kept = {};
        if (::lstat(damaged.c_str(), &kept) == 0)
            ::unlink(aside.c_str()); // the file is still there under its own name
        else
            ::rename(aside.c_str(), damaged.c_str());
        throw;
    }
    return aside;
}

} // namespace quill
