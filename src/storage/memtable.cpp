/*
 * Holds a table file's rows in memory and writes them back. load reads the packet with large
 * values left in the file behind source_; rows_ keeps the packet order, and view_ holds the
 * indices of visible rows ordered by the index column, with ties broken by position, for cursor_
 * to walk. A Field binds by name to a column and reads whichever row currentRow gives: the scan
 * row, the edit buffer or the row under the cursor. It writes only into buffer_, which Post moves
 * into rows_ and view_. Close and Save write through ReplaceFile with a read-back check.
 */
#include "storage/memtable.h"

#include "storage/crc32c.h"
#include "storage/datetime.h"
#include "storage/errors.h"
#include "storage/fileio.h"
#include "storage/sealed.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quill {

namespace {

// CreateTable rejects any field name longer than this.
constexpr std::size_t kMaxFieldNameLength = 31;

// ---------------------------------------------------------------------------
// Values as bytes

std::string StoreLE(std::uint64_t v, std::size_t width)
{
    // Lowest byte first: 0x0102 at width 4 gives 02 01 00 00; bits above the width are dropped.
    std::string b(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

std::int64_t DecodeSigned(const Bytes& b, std::size_t width)
{
    const std::uint64_t raw = LoadLittleEndian(b, width);
    if (width >= 8)
        return static_cast<std::int64_t>(raw);
    // Sign extension by flipping the top bit of the width and subtracting it: at width 2, raw
    // 0xFFFE gives 0x7FFE minus 0x8000, which is -2.
    const std::uint64_t sign = 1ULL << (8 * width - 1);
    return static_cast<std::int64_t>((raw ^ sign) - sign);
}

double DecodeDouble(const Bytes& b)
{
    // The eight stored bytes are the double's bit pattern, read back unchanged.
    return std::bit_cast<double>(LoadLittleEndian(b, 8));
}

std::string EncodeDouble(double v)
{
    return StoreLE(std::bit_cast<std::uint64_t>(v), 8);
}

Value Present(std::string bytes)
{
    return Value{kNotNull, Bytes(std::move(bytes)), nullptr};
}

Value Cleared()
{
    return Value{kCleared, {}, nullptr};
}

// An entry date as a column of the date-time family stores it: a date keeps the day
// number, a time the milliseconds of the day, a date-time the stored milliseconds.
Value DateTimeValue(const Column& c, double entryDate)
{
    // The static_cast drops any fraction of a millisecond. For a date column, whole / kMsPerDay
    // keeps the day number, so three days and five seconds store 3; a time column keeps the
    // remainder, 5000.
    const double ms = DateTimeToStoredMs(entryDate);
    const auto whole = static_cast<std::int64_t>(ms);
    switch (c.base()) {
    case basetype::Date:
        return Present(StoreLE(static_cast<std::uint64_t>(whole / kMsPerDay), 4));
    case basetype::Time:
        return Present(StoreLE(static_cast<std::uint64_t>(whole % kMsPerDay), 4));
    default:
        return Present(EncodeDouble(ms));
    }
}

// ---------------------------------------------------------------------------
// Type names and families for binding fields to columns

enum class Family { Other, DateTime, Integer, String, Blob };

struct ColumnKind {
    std::string typeName;
    Family family;
};

std::string BlobTypeName(const std::string& subtype)
{
    struct Kind {
        const char* subtype;
        const char* name;
    };
    static const Kind kinds[] = {
        {"Text", "Memo"},         {"Formatted", "FmtMemo"},   {"Graphics", "Graphic"},
        {"Ole", "ParadoxOle"},    {"dBASEOle", "DBaseOle"},   {"TypedBinary", "TypedBinary"},
        {"AccessOle", "Blob"},    {"HMemo", "OraClob"},       {"HBinary", "OraBlob"},
    };
    // An unmatched subtype falls back to "Blob".
    for (const Kind& k : kinds)
        if (SameName(subtype, k.subtype))
            return k.name;
    return "Blob";
}

ColumnKind DescribeColumn(const Column& c)
{
    // The family decides which declared field type may bind to the column. Sizes outside the
    // listed ones fall to Family::Other, so an 8-byte Int column is "LargeInt" and binds to no
    // Integer field.
    const unsigned size = c.sizeField();
    switch (c.base()) {
    case basetype::Int:
        if (size == 2)
            return {"SmallInt", Family::Integer};
        if (size == 4)
            return {SameName(c.subtype, "Autoinc") ? "AutoInc" : "Integer", Family::Integer};
        return {size == 1 ? "Shortint" : "LargeInt", Family::Other};
    case basetype::UInt:
        if (size == 2)
            return {"Word", Family::Integer};
        return {size == 1 ? "Byte" : size == 4 ? "LongWord" : "LargeInt", Family::Other};
    case basetype::Boolean: return {"Boolean", Family::Other};
    case basetype::Float:
        if (size == 10)
            return {"Extended", Family::Other};
        return {SameName(c.subtype, "Money") ? "Currency" : "Float", Family::Other};
    case basetype::Fixed: return {"BCD", Family::Other};
    case basetype::FixedFmt: return {"FMTBcd", Family::Other};
    case basetype::Date: return {"Date", Family::DateTime};
    case basetype::Time: return {"Time", Family::DateTime};
    case basetype::DateTime: return {"DateTime", Family::DateTime};
    case basetype::SqlDateTime: return {"TimeStamp", Family::Other};
    case basetype::String:
        if (SameName(c.subtype, "Guid"))
            return {"Guid", Family::Other};
        // Only a varying column not subtyped FixedChar is "String", but both names bind to String
        // fields.
        return {c.varying() && !SameName(c.subtype, "FixedChar") ? "String" : "FixedChar", Family::String};
    case basetype::WideString: return {"WideString", Family::Other};
    case basetype::Bytes:
    case basetype::Bytes16:
        // A varying byte column with a size field of 4 is a blob column, named after its subtype.
        if (c.varying() && size == 4)
            return {BlobTypeName(c.subtype), Family::Blob};
        return {c.varying() ? "VarBytes" : "Bytes", Family::Other};
    default: return {"Unknown", Family::Other};
    }
}

const char* DeclaredTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return "String";
    case FieldType::Integer: return "Integer";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
    }
    return "Unknown";
}

Family DeclaredFamily(FieldType type)
{
    switch (type) {
    case FieldType::String: return Family::String;
    case FieldType::Integer: return Family::Integer;
    case FieldType::DateTime: return Family::DateTime;
    case FieldType::Blob: return Family::Blob;
    }
    return Family::Other;
}

Column ColumnOf(const FieldDef& def)
{
    Column c;
    c.name = def.name;
    switch (def.type) {
    case FieldType::String:
        // Strings of up to 253 characters take kString1 and longer ones kString2; the declared
        // size becomes the column width.
        c.type = def.size <= 253 ? typecode::kString1 : typecode::kString2;
        c.width = static_cast<std::uint16_t>(def.size);
        break;
    case FieldType::Integer: c.type = typecode::kInt32; break;
    case FieldType::DateTime: c.type = typecode::kDateTime; break;
    case FieldType::Blob:
        c.type = typecode::kBlob;
        c.subtype = "Binary";
        c.width = static_cast<std::uint16_t>(def.size);
        break;
    }
    return c;
}

// Says which columns compare as numbers: a Float or DateTime column does so only with an 8-byte
// size field, and all other columns compare by bytes.
bool IsNumericKey(const Column& c)
{
    switch (c.base()) {
    case basetype::Int:
    case basetype::UInt:
    case basetype::Boolean:
    case basetype::Date:
    case basetype::Time:
        return true;
    case basetype::Float:
    case basetype::DateTime:
        return c.sizeField() == 8;
    default:
        return false;
    }
}

long double NumericKey(const Column& c, const Bytes& b)
{
    // Int and Date values are signed, while UInt, Boolean and Time values are unsigned; anything
    // else reaching here is an 8-byte double.
    switch (c.base()) {
    case basetype::Int:
    case basetype::Date:
        return static_cast<long double>(DecodeSigned(b, c.sizeField()));
    case basetype::UInt:
    case basetype::Boolean:
    case basetype::Time:
        return static_cast<long double>(LoadLittleEndian(b, c.sizeField()));
    default:
        return DecodeDouble(b);
    }
}

// Orders values of one column: null before every value, numbers by value, the rest by bytes.
int CompareValues(const Column& c, const Value& a, const Value& b)
{
    // A null left gives -1, a null right gives 1, and two nulls give 0.
    if (a.isNull() || b.isNull())
        return (a.isNull() ? 0 : 1) - (b.isNull() ? 0 : 1);
    if (IsNumericKey(c)) {
        const long double x = NumericKey(c, a.bytes);
        const long double y = NumericKey(c, b.bytes);
        // A stored NaN (a damaged row) sorts after every number, so that the order stays
        // one and a lookup of a day can never land on it.
        if (std::isnan(x) || std::isnan(y))
            return (std::isnan(x) ? 1 : 0) - (std::isnan(y) ? 1 : 0);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Byte order as std::string_view::compare gives it, reduced to -1, 0 or 1.
    const int order = a.bytes.view().compare(b.bytes.view());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string TrimTrailingBlanks(std::string text)
{
    // An all-blank text gives npos, and npos + 1 wraps to 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

std::string ColumnTypeName(const Column& column)
{
    return DescribeColumn(column).typeName;
}

// ---------------------------------------------------------------------------
// Field

const Value* Field::current() const
{
    // An unbound field has no value and reads as null.
    if (column_ < 0)
        return nullptr;
    const Row* row = table_.currentRow();
    return row ? &row->values[static_cast<std::size_t>(column_)] : nullptr;
}

const Column& Field::column() const
{
    return table_.columns_[static_cast<std::size_t>(column_)];
}

bool Field::IsNull() const
{
    const Value* v = current();
    // With no current row or an unbound field, the value counts as null.
    return !v || v->isNull();
}

std::string Field::AsString() const
{
    const Value* v = current();
    if (!v || v->isNull())
        return {};
    switch (type_) {
    case FieldType::String:
        return v->bytes.str();
    case FieldType::Blob:
        // A blob value may live in the file; blobBytes loads it through the table's one-entry
        // cache.
        return table_.blobBytes(*v).str();
    case FieldType::Integer:
        return std::to_string(AsInteger());
    case FieldType::DateTime: {
        const double date = AsDateTime();
        return FormatIsoDate(DecodeEntryDate(date));
    }
    }
    return {};
}

std::int32_t Field::AsInteger() const
{
    const Value* v = current();
    if (!v || v->isNull())
        return 0;
    const Column& c = column();
    switch (type_) {
    case FieldType::Integer:
        // Unsigned columns are zero-extended and signed ones sign-extended before the cut to 32
        // bits.
        if (c.base() == basetype::UInt)
            return static_cast<std::int32_t>(LoadLittleEndian(v->bytes, c.sizeField()));
        return static_cast<std::int32_t>(DecodeSigned(v->bytes, c.sizeField()));
    case FieldType::String: {
        const std::string text = v->bytes.str();
        std::int32_t result = 0;
        // The whole text must be a number: "12 " and "" are both rejected.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (ec != std::errc() || end != text.data() + text.size())
            throw TableError("'" + text + "' is not a valid integer value");
        return result;
    }
    default:
        throw std::logic_error("field " + name_ + " cannot be read as an integer");
    }
}

std::size_t Field::DataSize() const
{
    const Value* v = current();
    return v && !v->isNull() ? static_cast<std::size_t>(v->size()) : 0;
}

std::optional<double> Field::AsDateTimeIfDay() const
{
    try {
        // A TableError while reading and a non-finite value both mean no day. A null field reads
        // as 0 and so passes, and a non-date field still throws logic_error.
        const double value = AsDateTime();
        if (std::isfinite(value))
            return value;
    } catch (const TableError&) {
    }
    return std::nullopt;
}

double Field::AsDateTime() const
{
    if (type_ != FieldType::DateTime)
        throw std::logic_error("field " + name_ + " cannot be read as a date");
    const Value* v = current();
    if (!v || v->isNull())
        return 0;
    const Column& c = column();
    switch (c.base()) {
    case basetype::Date:
        // A Date column holds a day number, which is scaled back to milliseconds; a Time column
        // holds the milliseconds of the day, returned as a fraction of a day.
        return StoredMsToDateTime(static_cast<double>(DecodeSigned(v->bytes, 4)) * kMsPerDay);
    case basetype::Time:
        return static_cast<double>(LoadLittleEndian(v->bytes, 4)) / kMsPerDay;
    default:
        return StoredMsToDateTime(DecodeDouble(v->bytes));
    }
}

void Field::store(Value value, bool blobAssignment)
{
    // The edit check comes before the binding check. The value goes into buffer_ only, and links
    // hear of it at once.
    table_.requireEditing();
    if (column_ < 0)
        throw std::logic_error("field " + name_ + " is not bound");
    table_.buffer_.values[static_cast<std::size_t>(column_)] = std::move(value);
    table_.bufferModified_ = true;
    // Once a blob is assigned, the flag stays set until Post or Cancel, so Post counts the row as
    // changed even when its bytes are equal.
    table_.blobAssigned_ = table_.blobAssigned_ || blobAssignment;
    table_.notifyLinks();
}

void Field::storeBytes(std::string bytes)
{
    // Empty bytes become a cleared value rather than an empty present one.
    if (bytes.empty()) {
        store(Cleared(), true);
        return;
    }
    Value value = Present(std::move(bytes));
    // An entry changed in the run refers to the pictures it shares with the file's version
    // of it, rather than holding them again.
    const Row* stored = table_.state_ == TableState::Edit && table_.cursorBeforeEdit_ != table_.view_.end()
                            ? &table_.rows_[*table_.cursorBeforeEdit_]
                            : nullptr;
    const Value* before = stored && column_ >= 0 ? &stored->values[static_cast<std::size_t>(column_)] : nullptr;
    // Interning is tried only while editing a row whose stored value in this column was a blob,
    // and only for values of at least kLazyFrom bytes. When the interned blob is not in memory,
    // the plain bytes are dropped; when it is, the plain bytes are kept and the blob is let go.
    if (before && before->blob && value.bytes.size() >= MemTable::kLazyFrom) {
        value.blob = Blob::Interned(value.bytes, *before->blob);
        if (!value.blob->InMemory())
            value.bytes = Bytes();
        else
            value.blob = nullptr;
    }
    store(std::move(value), true);
}

void Field::SetAsString(std::string_view text)
{
    switch (type_) {
    case FieldType::String: {
        table_.requireEditing();
        // The limit is the declared size, with a negative size counting as 0. It is cut to the
        // column's width when that is set, and to the size field when the column does not vary.
        // Trailing blanks are trimmed after the cut: size 5 and "ab   cd" store "ab".
        std::size_t limit = static_cast<std::size_t>(std::max(size_, 0));
        const Column& c = column();
        if (c.width != 0)
            limit = std::min<std::size_t>(limit, c.width);
        if (!c.varying())
            limit = std::min<std::size_t>(limit, c.sizeField());
        store(Present(TrimTrailingBlanks(std::string(text.substr(0, limit)))));
        return;
    }
    case FieldType::Blob:
        table_.requireEditing();
        storeBytes(std::string(text));
        return;
    case FieldType::Integer: {
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            throw TableError("'" + std::string(text) + "' is not a valid integer value");
        // The text is parsed like AsInteger parses it, then range-checked by SetAsInteger.
        SetAsInteger(value);
        return;
    }
    case FieldType::DateTime:
        throw std::logic_error("field " + name_ + " cannot be set from text");
    }
}

void Field::SetAsInteger(std::int32_t value)
{
    if (type_ == FieldType::String) {
        // A String field takes the decimal text, which is cut and trimmed like any other text.
        SetAsString(std::to_string(value));
        return;
    }
    if (type_ != FieldType::Integer)
        throw std::logic_error("field " + name_ + " cannot be set from an integer");
    table_.requireEditing();
    const Column& c = column();
    const unsigned size = c.sizeField();
    const bool isUnsigned = c.base() == basetype::UInt;
    // The range follows the column's size: 2 signed bytes allow -32768 to 32767, and 2 unsigned
    // bytes allow 0 to 65535. Only sizes under 4 are checked, since an int32 fills 4 bytes.
    const std::int64_t low = isUnsigned ? 0 : -(1LL << (8 * size - 1));
    const std::int64_t high = isUnsigned ? (1LL << (8 * size)) - 1 : (1LL << (8 * size - 1)) - 1;
    if (size < 4 && (value < low || value > high))
        throw TableError(std::to_string(value) + " is not a valid value for field '" + name_ +
                         "'. The allowed range is " + std::to_string(low) + " to " + std::to_string(high));
    // The value is widened through int64, so a negative value keeps its two's complement bytes, of
    // which StoreLE keeps `size`.
    store(Present(StoreLE(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), size)));
}

void Field::SetAsDateTime(double entryDate)
{
    if (type_ != FieldType::DateTime)
        throw std::logic_error("field " + name_ + " cannot be set from a date");
    table_.requireEditing();
    store(DateTimeValue(column(), entryDate));
}

void Field::Clear()
{
    // Clearing a blob field counts as a blob assignment, so Post marks the row changed.
    store(Cleared(), type_ == FieldType::Blob);
}

void Field::SaveToStream(MemoryStream& stream) const
{
    const Value* v = current();
    // A null value writes nothing.
    if (v && !v->isNull())
        stream.write(table_.blobBytes(*v).view());
}

std::string_view Field::BlobView() const
{
    const Value* v = current();
    return v && !v->isNull() ? table_.blobBytes(*v).view() : std::string_view();
}

Bytes Field::BlobBytes() const
{
    const Value* v = current();
    if (!v || v->isNull())
        return Bytes();
    if (!v->blob)
        return v->bytes;
    // A blob that is not the cached one is loaded for this call only, without replacing the cache.
    return v->blob == table_.cachedBlob_ ? table_.cachedBytes_ : v->blob->Load();
}

std::shared_ptr<const Blob> Field::BlobValue() const
{
    const Value* v = current();
    if (!v || v->isNull())
        return nullptr;
    if (v->blob)
        return v->blob;
    // Plain bytes are wrapped in a new one-piece Blob on each call, so two calls give distinct
    // pointers.
    return std::make_shared<const Blob>(table_.source_, std::vector<Blob::Piece>{{v->bytes, 0, 0, 0}});
}

void Field::LoadFromStream(const MemoryStream& stream)
{
    if (type_ != FieldType::Blob)
        throw std::logic_error("field " + name_ + " is not a blob");
    // This goes through storeBytes, so empty content clears the field and large content may be
    // interned.
    storeBytes(stream.bytes());
}

// ---------------------------------------------------------------------------
// MemTable

MemTable::MemTable(std::string name) : name_(std::move(name)) {}

MemTable::~MemTable()
{
    try {
        // Close may write the file; only a std::exception from it is caught and printed.
        Close();
    } catch (const std::exception& e) {
        // A destructor cannot pass the failure on; owners close their tables first.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void MemTable::fail(const std::string& text) const
{
    throw TableFailure(name_, text);
}

void MemTable::requireActive() const
{
    if (state_ == TableState::Inactive)
        fail("Cannot perform this operation on a closed dataset");
}

void MemTable::requireEditing() const
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        fail("Dataset not in edit or insert mode");
}

Field& MemTable::AddField(std::string name, FieldType type, int size)
{
    // The definition is kept for CreateTable; DeclareField alone only binds to a file's column at
    // Open.
    fieldDefs_.push_back({name, type, size});
    return DeclareField(std::move(name), type, size);
}

Field& MemTable::DeclareField(std::string name, FieldType type, int size)
{
    fields_.push_back(std::unique_ptr<Field>(new Field(*this, std::move(name), type, size)));
    return *fields_.back();
}

Field* MemTable::FindField(std::string_view name)
{
    for (auto& f : fields_)
        if (SameName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

void MemTable::AttachDataLink(DataLink* link)
{
    links_.push_back(link);
}

void MemTable::DetachDataLink(DataLink* link)
{
    std::erase(links_, link);
}

void MemTable::updateLinks()
{
    // The loop iterates a copy, so a link may attach or detach links from inside its callback.
    const auto links = links_;
    for (DataLink* link : links)
        link->UpdateRecord();
}

void MemTable::notifyLinks()
{
    const auto links = links_;
    for (DataLink* link : links)
        link->RecordChanged();
}

void MemTable::SetIndexFieldNames(std::string names)
{
    indexFieldNames_ = std::move(names);
    if (Active()) {
        // On an open table, a pending edit is settled before the view is rebuilt by the new key.
        // The rebuild fails when no column has that name, and the cursor goes to the first row.
        settle();
        buildView();
        cursor_ = view_.begin();
        bof_ = true;
        eof_ = view_.empty();
        notifyLinks();
    }
}

void MemTable::SetLogChanges(bool value)
{
    // A pending edit is settled under the old setting.
    settle();
    logChanges_ = value;
}

void MemTable::CreateTable()
{
    if (Active())
        fail("Cannot perform this operation on an open dataset");
    if (fieldDefs_.empty())
        throw TableError("No fields defined.  Cannot create dataset");
    for (const FieldDef& def : fieldDefs_)
        if (def.name.size() > kMaxFieldNameLength)
            throw TableError("Fieldname " + def.name + " exceeds " + std::to_string(kMaxFieldNameLength) + " chars");
    try {
        for (const FieldDef& def : fieldDefs_)
            columns_.push_back(ColumnOf(def));
        bindFields();
        buildView();
    } catch (...) {
        // A failure leaves the table closed, with no columns and no field bound.
        discard();
        throw;
    }
    state_ = TableState::Browse;
    // A new table is empty, so the cursor is at the end, with both bof and eof set.
    cursor_ = view_.end();
    bof_ = eof_ = true;
    changed_ = 0;
    notifyLinks();
}

void MemTable::Open()
{
    // Opening an open table does nothing. Otherwise, a failure in load, binding or ordering
    // discards what was read.
    if (Active())
        return;
    try {
        load();
        bindFields();
        buildView();
    } catch (...) {
        discard();
        throw;
    }
    state_ = TableState::Browse;
    cursor_ = view_.begin();
    bof_ = true;
    eof_ = view_.empty();
    changed_ = 0;
    notifyLinks();
}

void MemTable::Scan(const std::function<void()>& visit)
{
    // Scan walks the file row by row without keeping rows. Fields read scanRow_ while visit runs,
    // rows that are not visible are skipped, and the table is discarded afterwards, also on
    // failure.
    if (Active())
        throw std::logic_error("table " + name_ + " is open; a scan reads a closed one");
    requireFile();
    try {
        PacketStream stream(fileName_, sealKey_);
        columns_ = stream.columns();
        bindFields();
        requireIndexField();
        Row row;
        while (stream.Next(row)) {
            if (!row.visible())
                continue;
            scanRow_ = &row;
            visit();
            scanRow_ = nullptr;
        }
    } catch (...) {
        scanRow_ = nullptr;
        discard();
        throw;
    }
    discard();
}

void MemTable::requireFile() const
{
    // An empty name, a missing file and an empty file all fail the same way.
    if (fileName_.empty() || !FileExists(fileName_) || FileSize(fileName_) == 0)
        fail("Missing data provider or data packet");
}

void MemTable::load()
{
    requireFile();
    // The file stays open for the run: its large values are read when they are used.
    std::shared_ptr<const ByteSource> source = OpenByteSource(fileName_, sealKey_);
    if (source->Size() == 0)
        fail("Missing data provider or data packet"); // emptied since it was looked at
    fileSealed_ = IsSealedFile(fileName_);
    // kLazyFrom decides which large values stay in the file, to be read later through source_.
    Packet packet = ReadPacketLazily(source, kLazyFrom);
    source_ = std::move(source);
    columns_ = std::move(packet.columns);
    tableAttributes_ = std::move(packet.tableAttributes);
    rows_ = std::move(packet.rows);
    hasChangeLog_ = false;
    const Attribute* defaultOrder = nullptr;
    for (const Attribute& a : tableAttributes_) {
        hasChangeLog_ = hasChangeLog_ || SameName(a.name, "CHANGE_LOG");
        // Only an array attribute with 2-byte elements is taken as the order.
        if (SameName(a.name, "DEFAULT_ORDER") && typecode::IsArray(a.type) && typecode::SizeField(a.type) == 2)
            defaultOrder = &a;
    }
    // DEFAULT_ORDER names the columns that order the rows; a change log refers to rows by
    // their position, so its rows keep the order of the packet.
    if (defaultOrder && !hasChangeLog_ && defaultOrder->value.size() >= 4) {
        std::vector<std::uint16_t> keys;
        // The stored count is capped by what the bytes hold: a 10-byte value gives at most (10 -
        // 4) / 2 = 3 keys.
        const std::size_t count = std::min<std::size_t>(LoadLittleEndian(defaultOrder->value, 4), (defaultOrder->value.size() - 4) / 2);
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back(static_cast<std::uint16_t>(LoadLittleEndian(defaultOrder->value.sub(4 + 2 * i, 2), 2)));
        // stable_sort keeps packet order among rows that are equal on every key.
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
            for (std::uint16_t key : keys) {
                // The low 14 bits are a 1-based column number, and 0x8000 reverses the order:
                // 0x8002 sorts by the second column, descending. A key of 0 wraps to a huge index
                // and is skipped.
                const std::size_t column = static_cast<std::size_t>((key & 0x3FFF)) - 1;
                if (column >= columns_.size())
                    continue;
                int order = CompareValues(columns_[column], a.values[column], b.values[column]);
                if (key & 0x8000)
                    order = -order;
                if (order != 0)
                    return order < 0;
            }
            return false;
        });
    }
}

void MemTable::bindFields()
{
    // Every binding is reset first; when a later field fails, the callers' discard unbinds the
    // fields already bound.
    for (auto& f : fields_)
        f->column_ = -1;
    for (auto& f : fields_) {
        const auto it = std::find_if(columns_.begin(), columns_.end(),
                                     [&](const Column& c) { return SameName(c.name, f->FieldName()); });
        if (it == columns_.end())
            fail("Field '" + f->FieldName() + "' not found");
        const ColumnKind kind = DescribeColumn(*it);
        // Fields bind by family: an Integer field on a "LargeInt" column fails with a type
        // mismatch.
        if (kind.family != DeclaredFamily(f->DataType()))
            fail("Type mismatch for field '" + f->FieldName() + "', expecting: " + DeclaredTypeName(f->DataType()) +
                 " actual: " + kind.typeName);
        f->column_ = static_cast<int>(it - columns_.begin());
    }
}

void MemTable::unbind()
{
    for (auto& f : fields_)
        f->column_ = -1;
}

int MemTable::indexColumn() const
{
    // The index names a single column; no name, or a name no column has, gives -1.
    if (indexFieldNames_.empty())
        return -1;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (SameName(columns_[i].name, indexFieldNames_))
            return static_cast<int>(i);
    return -1;
}

bool MemTable::rowLess(std::uint32_t a, std::uint32_t b) const
{
    if (keyColumn_ >= 0) {
        const auto k = static_cast<std::size_t>(keyColumn_);
        const int order = CompareValues(columns_[k], rows_[a].values[k], rows_[b].values[k]);
        if (order != 0)
            return order < 0;
    }
    // Ties fall back to row position, so the order is total and view_ holds each index once, with
    // equal keys in file order.
    return a < b;
}

int MemTable::keyCompare(const Value& key, std::uint32_t row) const
{
    const auto k = static_cast<std::size_t>(keyColumn_);
    return CompareValues(columns_[k], key, rows_[row].values[k]);
}

bool MemTable::sameKey(const Row& a, const Row& b) const
{
    // Without a key, every row has the same key, so Post never moves a row within the view.
    if (keyColumn_ < 0)
        return true;
    const auto k = static_cast<std::size_t>(keyColumn_);
    return CompareValues(columns_[k], a.values[k], b.values[k]) == 0;
}

void MemTable::requireIndexField() const
{
    if (!indexFieldNames_.empty() && indexColumn() < 0)
        fail("Field '" + indexFieldNames_ + "' not found");
}

void MemTable::buildView()
{
    requireIndexField();
    // Only visible rows enter the view, and they are inserted at its end in sorted order.
    view_.clear();
    keyColumn_ = indexColumn();
    std::vector<std::uint32_t> order;
    order.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].visible())
            order.push_back(static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) { return rowLess(a, b); });
    for (std::uint32_t i : order)
        view_.insert(view_.end(), i);
    // The old iterators pointed into the cleared view, so both cursors restart at its end.
    cursor_ = cursorBeforeEdit_ = view_.end();
}

const Bytes& MemTable::blobBytes(const Value& value) const
{
    // The returned reference lasts until a different blob is read through this cache.
    if (!value.blob)
        return value.bytes;
    // One value at a time: a walk over every entry holds one of them.
    if (value.blob != cachedBlob_) {
        // The old bytes are released before the load, so two large values are not held at once.
        cachedBytes_ = Bytes();
        cachedBytes_ = value.blob->Load();
        cachedBlob_ = value.blob;
    }
    return cachedBytes_;
}

void MemTable::discard()
{
    source_.reset();
    cachedBlob_.reset();
    cachedBytes_ = Bytes();
    rows_.clear();
    // The rows' capacity is released along with their contents.
    rows_.shrink_to_fit();
    view_.clear();
    keyColumn_ = -1;
    columns_.clear();
    tableAttributes_.clear();
    hasChangeLog_ = false;
    buffer_ = Row();
    cursor_ = cursorBeforeEdit_ = view_.end();
    bof_ = eof_ = true;
    unbind();
}

void MemTable::Close()
{
    if (!Active())
        return;
    // A pending row is dropped; the table stays open while its file is written, so that the
    // write's own steps can still read it.
    if (state_ == TableState::Edit || state_ == TableState::Insert) {
        // A pending edit is dropped, not posted, and the cursor goes back to where it was before
        // the edit.
        buffer_ = Row();
        bufferModified_ = blobAssigned_ = false;
        state_ = TableState::Browse;
        cursor_ = cursorBeforeEdit_;
    }
    // The count is taken and cleared first. discardAtEnd runs when Close returns or throws, after
    // writeFile, so the table stays open while the file is written and ends closed either way.
    const unsigned changes = changed_;
    changed_ = 0;
    struct Discard {
        MemTable& table;
        ~Discard()
        {
            table.state_ = TableState::Inactive;
            table.discard();
            table.notifyLinks();
        }
    } discardAtEnd{*this};
    if (!fileName_.empty() && changes != 0)
        writeFile();
}

void MemTable::Save()
{
    requireActive();
    // Nothing is written without a file name or a change. The count is cleared only after a
    // successful write, so a failed save leaves the changes counted.
    if (fileName_.empty() || changed_ == 0)
        return;
    writeFile();
    changed_ = 0;
}

namespace {

// Reads a table file just written and says how it differs from the rows it was written
// from, or "" when it holds them exactly. It passes over the file in a small window: fresh
// from the disk's cache, that costs far less than holding a second copy of the journal.
std::string ReadBackDifference(const std::string& file, const std::shared_ptr<const SealKey>& key, std::size_t columns,
                               const std::vector<const Row*>& rows)
{
    try {
        PacketStream stream(file, key);
        // The check covers the column count, then each row's values in order, then that no row is
        // missing; the first difference found becomes the reason.
        if (stream.columns().size() != columns)
            return "The new file read back with " + std::to_string(stream.columns().size()) + " columns instead of " +
                   std::to_string(columns) + ".";
        Row row;
        std::size_t count = 0;
        // count >= rows.size() catches a file with more rows than were written.
        for (; stream.Next(row); ++count) {
            if (count >= rows.size() || row.values != rows[count]->values)
                return "Row " + std::to_string(count + 1) +
                       " of the new file read back differently from what was written.";
        }
        if (count != rows.size())
            return "The new file read back with " + std::to_string(count) + " rows instead of " +
                   std::to_string(rows.size()) + ".";
    } catch (const std::exception& e) {
        // A read failure becomes the reason, so the replacement fails with it and the old file
        // stays.
        return std::string("The new file could not be read back: ") + e.what() + ".";
    }
    return {};
}

// Reads a file just written in a small window and says how it differs from `size` bytes
// of checksum `crc`, or "" when it does not.
std::string ChecksumDifference(const std::string& file, std::uint64_t size, std::uint32_t crc)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return "The new file could not be read back.";
    std::uint32_t back = 0;
    std::uint64_t read = 0;
    std::string buffer(1u << 20, '\0');
    // The file is read 1 MiB at a time, each chunk chained into the running checksum, which starts
    // from 0.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0; read += n)
        back = Crc32c(std::string_view(buffer.data(), n), back);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    // A read error, a length other than `size`, or a different checksum each count as a
    // difference.
    if (failed || read != size || back != crc)
        return "The new file read back differently from what was written.";
    return {};
}

} // namespace

namespace {

// The file changed on disk while the new one was being written.
struct ChangedMeanwhile {};

} // namespace

void MemTable::writeFile()
{
    std::shared_ptr<const ByteSource> newSource;
    std::vector<PacketBytes::Place> places;
    std::vector<std::size_t> rowIndices;
    // prepare runs before each attempt. When the file changed meanwhile, beforeReplace throws
    // ChangedMeanwhile before the rename, the old file stays, and the write starts over, up to
    // kWriteAttempts times. Any other failure goes straight to the caller.
    for (int attempt = 1;; ++attempt) {
        if (writeGuard_.prepare)
            writeGuard_.prepare();
        try {
            writeTo(fileName_, true, &newSource, &places, &rowIndices);
            break;
        } catch (const ChangedMeanwhile&) {
            if (attempt == kWriteAttempts)
                throw TableError("Cannot create file " + fileName_ + "\n\nAnother program wrote it " +
                                 std::to_string(kWriteAttempts) +
                                 " times while Quillmere was writing it. Everything is kept in Quillmere; try again "
                                 "when the other program (a sync tool, say) has finished.");
        }
    }
    // The large values are read from the new file from now on, and those the run changed
    // leave memory: the old file can go, and memory holds what the run is showing.
    if (newSource) {
        for (const PacketBytes::Place& place : places) {
            // place.row counts rows of the packet, so rowIndices maps it to the row in rows_; the
            // value then points at its bytes in the new file.
            Value& value = rows_[rowIndices[place.row]].values[place.column];
            value.bytes = Bytes();
            value.blob = Blob::InSource(newSource, place.at, static_cast<std::uint32_t>(place.size));
        }
        // The old source goes, and with it the cache, which may hold a value read from the old
        // file.
        source_ = std::move(newSource);
        cachedBlob_.reset();
        cachedBytes_ = Bytes();
    }
    // The file is now sealed exactly when a key is set.
    fileSealed_ = sealKey_ != nullptr;
    if (writeGuard_.written)
        writeGuard_.written();
}

void MemTable::WriteCopy(const std::string& path) const
{
    // A copy has no guard, no new source and no places, so the table keeps reading its own file.
    writeTo(path, false);
}

void MemTable::MarkWritten()
{
    // For a file written by other means: the changes count as saved, and the sealed flag follows
    // the key.
    changed_ = 0;
    fileSealed_ = sealKey_ != nullptr;
}

void MemTable::writeTo(const std::string& path, bool beforeReplace, std::shared_ptr<const ByteSource>* newSource,
                       std::vector<PacketBytes::Place>* places, std::vector<std::size_t>* rowIndices) const
{
    std::vector<const Row*> rows;
    std::vector<std::size_t> indices;
    rows.reserve(rows_.size());
    indices.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // With a change log, every row is written, deleted ones too, since the log refers to rows
        // by position; otherwise only visible rows are written.
        if (hasChangeLog_ || rows_[i].visible()) {
            rows.push_back(&rows_[i]);
            indices.push_back(i);
        }
    }
    // The threshold kLazyFrom is passed only when a new source will be opened; a copy passes 0.
    PacketBytes packet = WritePacket(columns_, tableAttributes_, rows, newSource ? kLazyFrom : 0);
    ReplaceSteps steps;
    // The guard and the beforeReplace_ hook run only for the table's own file, just before the
    // rename.
    if (beforeReplace)
        steps.beforeReplace = [this](const std::string& oldFile) {
            if (writeGuard_.unchanged && !writeGuard_.unchanged())
                throw ChangedMeanwhile();
            if (beforeReplace_)
                beforeReplace_(oldFile);
        };
    // The new file, opened before it takes the old one's place: what the run reads next.
    auto openNew = [&](const std::string& newFile, std::string reason) {
        // The new file is opened only when its check passed and large values will be read from it.
        if (reason.empty() && newSource && !packet.places.empty())
            *newSource = OpenByteSource(newFile, sealKey_);
        return reason;
    };
    // The progress is told the end also when the write fails.
    const std::uint64_t fileSize = sealKey_ ? SealedSize(packet.size()) : packet.size();
    struct ProgressEnd {
        const WriteProgress& progress;
        std::uint64_t size;
        ~ProgressEnd()
        {
            if (progress)
                progress(size, size);
        }
    } progressEnd{writeProgress_, fileSize};
    // Progress starts at 0, and ProgressEnd reports the full size when this function leaves, also
    // on failure.
    if (writeProgress_)
        writeProgress_(0, fileSize);
    if (!sealKey_ && packet.InMemory()) {
        // Every value in memory: each row is read back and compared with what was written.
        steps.verify = [&](const std::string& newFile) {
            return openNew(newFile, ReadBackDifference(newFile, sealKey_, columns_.size(), rows));
        };
        ReplaceFile(path, packet.pieces(), steps);
    } else {
        // Values streamed from the old file, or a sealed file: the new file is checked against
        // the checksum of the bytes as they were written, which finds every byte the disk
        // changed without a second decryption or a second read of the old file.
        std::uint32_t crc = 0;
        std::uint64_t written = 0;
        std::uint64_t nextReport = kProgressStep;
        // Each byte on its way to the disk, sealed when sealing, feeds the checksum and the byte
        // count; progress is reported every kProgressStep bytes.
        auto count = [&](std::string_view bytes) {
            crc = Crc32c(bytes, crc);
            written += bytes.size();
            if (writeProgress_ && written >= nextReport) {
                writeProgress_(written, fileSize);
                nextReport = written + kProgressStep;
            }
        };
        FileContent content;
        content.size = fileSize;
        content.produce = [&](const std::function<bool(std::string_view)>& write) {
            if (!sealKey_)
                return packet.WriteTo([&](std::string_view bytes) {
                    count(bytes);
                    return write(bytes);
                });
            SealingWriter sealing(*sealKey_, packet.size(), [&](std::string_view bytes) {
                count(bytes);
                return write(bytes);
            });
            // Plain packet bytes go into the sealing writer, whose output reaches count and the
            // file. Finish writes out the rest, and any false result fails the write.
            return packet.WriteTo([&](std::string_view plain) { return sealing.Append(plain); }) && sealing.Finish();
        };
        steps.verify = [&](const std::string& newFile) {
            // The check uses the number of bytes actually written, not the expected size.
            return openNew(newFile, ChecksumDifference(newFile, written, crc));
        };
        ReplaceFile(path, content, steps);
    }
    // The outputs are filled only after ReplaceFile has returned, so a failed write leaves them as
    // they were.
    if (places)
        *places = std::move(packet.places);
    if (rowIndices)
        *rowIndices = std::move(indices);
}

Row MemTable::newRow() const
{
    Row row;
    // A fresh row holds one default value per column.
    row.values.resize(columns_.size());
    return row;
}

const Row* MemTable::currentRow() const
{
    // A running scan comes first, then the edit buffer, then the row under the cursor.
    if (scanRow_)
        return scanRow_;
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        return &buffer_;
    if (state_ == TableState::Inactive || cursor_ == view_.end())
        return nullptr;
    return &rows_[*cursor_];
}

void MemTable::settle()
{
    requireActive();
    if (state_ == TableState::Edit || state_ == TableState::Insert) {
        // Links push their pending input into the buffer first; then a modified buffer is posted
        // and an unmodified one is cancelled.
        updateLinks();
        if (bufferModified_)
            Post();
        else
            Cancel();
    }
}

bool MemTable::IsEmpty() const
{
    if (state_ == TableState::Inactive)
        return true;
    // A row being inserted makes the table count as not empty.
    if (state_ == TableState::Insert)
        return false;
    return view_.empty();
}

void MemTable::First()
{
    settle();
    cursor_ = view_.begin();
    bof_ = true;
    eof_ = view_.empty();
    notifyLinks();
}

void MemTable::Last()
{
    settle();
    // Last leaves eof set, so a following Next does nothing.
    cursor_ = view_.empty() ? view_.end() : std::prev(view_.end());
    bof_ = view_.empty();
    eof_ = true;
    notifyLinks();
}

void MemTable::Next()
{
    settle();
    if (eof_)
        return;
    // On the last row, Next sets eof and leaves the cursor where it is.
    if (cursor_ == view_.end() || std::next(cursor_) == view_.end()) {
        eof_ = true;
    } else {
        ++cursor_;
        bof_ = false;
    }
    notifyLinks();
}

bool MemTable::FindKey(double value)
{
    settle();
    const int k = indexColumn();
    if (k < 0)
        fail("No index currently active");
    // The key as an assignment to the index field would store it.
    const Column& c = columns_[static_cast<std::size_t>(k)];
    Value key;
    // The key is encoded as an assignment to the column would store it, so CompareValues meets
    // like with like: for a Date column, the entry date becomes its day number.
    switch (c.base()) {
    case basetype::DateTime:
    case basetype::Date:
    case basetype::Time:
        key = DateTimeValue(c, value);
        break;
    case basetype::Float:
        key = Present(EncodeDouble(value));
        break;
    case basetype::Int:
    case basetype::UInt:
        // The value is truncated toward zero to an integer of the column's size.
        key = Present(StoreLE(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), c.sizeField()));
        break;
    default:
        throw std::logic_error("key lookup on a column of this type is not supported");
    }
    state_ = TableState::SetKey; // only for the search itself
    const auto it = view_.lower_bound(KeyProbe{&key});
    state_ = TableState::Browse;
    // With ties ordered by position, lower_bound lands on the first row of that key. A miss leaves
    // the cursor where it was and tells no link.
    if (it == view_.end() || keyCompare(key, *it) != 0)
        return false;
    cursor_ = it;
    bof_ = eof_ = false;
    notifyLinks();
    return true;
}

void MemTable::Insert()
{
    settle();
    // Saved so that Cancel and Close can put the cursor back.
    cursorBeforeEdit_ = cursor_;
    buffer_ = newRow();
    bufferModified_ = false;
    blobAssigned_ = false;
    state_ = TableState::Insert;
    notifyLinks();
}

void MemTable::Edit()
{
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        return;
    requireActive();
    // Editing an empty table inserts a row instead.
    if (view_.empty()) {
        Insert();
        return;
    }
    settle();
    // A cursor at the end moves to the first row.
    if (cursor_ == view_.end())
        cursor_ = view_.begin();
    cursorBeforeEdit_ = cursor_;
    // The buffer is a copy, so the stored row changes only at Post.
    buffer_ = rows_[*cursor_];
    bufferModified_ = false;
    blobAssigned_ = false;
    state_ = TableState::Edit;
    notifyLinks();
}

void MemTable::Post()
{
    requireEditing();
    // Links write their pending input before the buffer is stored.
    updateLinks();
    if (state_ == TableState::Insert) {
        rows_.push_back(std::move(buffer_));
        // The new row takes the last position in rows_ and enters the view by its key.
        cursor_ = view_.insert(static_cast<std::uint32_t>(rows_.size() - 1)).first;
        ++changed_;
    } else {
        const std::uint32_t index = *cursor_;
        Row& stored = rows_[index];
        // A row whose values are unchanged and that got no blob assignment is not counted as a
        // change.
        if (blobAssigned_ || stored.values != buffer_.values) {
            // A row whose key changes leaves the tree before the change and re-enters after it.
            const bool keyMoved = !sameKey(stored, buffer_);
            if (keyMoved)
                view_.erase(cursor_);
            stored.values = std::move(buffer_.values);
            if (keyMoved)
                cursor_ = view_.insert(index).first;
            ++changed_;
        }
    }
    buffer_ = Row();
    bufferModified_ = false;
    blobAssigned_ = false;
    state_ = TableState::Browse;
    bof_ = eof_ = false;
    notifyLinks();
}

void MemTable::Delete()
{
    settle();
    if (cursor_ == view_.end())
        fail("Cannot perform this operation on an empty data set");
    // The row stays in place, marked, so that the other rows keep their positions; a file
    // without a change log leaves it out.
    rows_[*cursor_].status |= kStatusDeleted;
    cursor_ = view_.erase(cursor_);
    if (cursor_ == view_.end() && !view_.empty())
        cursor_ = std::prev(view_.end());
    bof_ = cursor_ == view_.begin();
    eof_ = view_.empty();
    ++changed_;
    notifyLinks();
}

void MemTable::Cancel()
{
    // Cancel outside editing does nothing and tells no link.
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        return;
    buffer_ = Row();
    bufferModified_ = false;
    blobAssigned_ = false;
    state_ = TableState::Browse;
    cursor_ = cursorBeforeEdit_;
    notifyLinks();
}

} // namespace quill
