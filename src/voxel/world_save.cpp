#include "voxel/world_save.h"

#include "voxel/raw_chunk_codec.h"

#include <sqlite3.h>
#include <zstd.h>

#include <charconv>
#include <filesystem>
#include <memory>

namespace qs::voxel {

namespace {

// Declared before the statements that use it: locals are destroyed in reverse order, and
// sqlite3_close refuses to close a connection that still has unfinalized statements.
struct Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close(db);
    }
};
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
};

// Runs a semicolon-separated list and stops at the first statement that fails. SQLite allocates
// the message, so it is copied out before being freed.
bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = msg ? msg : "sqlite error";
    sqlite3_free(msg);
    return false;
}

// Returns false so that callers can report and leave in one line. The text is copied while the
// caller's Db still holds the connection open.
bool Fail(sqlite3* db, std::string* error) {
    if (error) *error = sqlite3_errmsg(db);
    return false;
}

// Reads the meta table of an open database and checks that it is a save of our format.
bool ReadMeta(sqlite3* db, SaveMeta& meta, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    Stmt q;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM meta", -1, &q.s, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db);
        if (why.find("no such table") != std::string::npos) return refuse("not a Quarrystead save (it has no meta table)");
        if (why.find("not a database") != std::string::npos) return refuse("not a Quarrystead save (not an SQLite database)");
        return refuse(why);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1));
        if (key && value) meta[key] = value;
    }
    if (rc != SQLITE_DONE) return refuse(sqlite3_errmsg(db));
    const auto version = meta.find("formatVersion");
    if (version == meta.end()) return refuse("not a Quarrystead save (it names no format version)");
    const std::string ours = std::to_string(WorldSave::FORMAT_VERSION);
    if (version->second == ours) return true;
    int number = 0;
    const char* first = version->second.data();
    const char* last = first + version->second.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec == std::errc() && end == last && number > WorldSave::FORMAT_VERSION)
        return refuse("written by a newer Quarrystead (save format " + version->second + "; this one reads " + ours + ")");
    return refuse("of an unknown save format '" + version->second.substr(0, 32) + "' (this one reads " + ours + ")");
}

bool OpenReadOnly(const std::string& path, Db& d, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return Fail(d.db, error);
    sqlite3_busy_timeout(d.db, 2000);
    return true;
}

bool IsMissing(const std::string& path) {
    std::error_code ec;
    // An empty file is what an interrupted first open leaves: nothing was ever saved in it.
    return !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
}

}  // namespace

SaveState WorldSave::Inspect(const std::string& path, SaveMeta& meta, std::string* error) {
    meta.clear();
    if (IsMissing(path)) return SaveState::Missing;
    Db d;
    if (!OpenReadOnly(path, d, error) || !ReadMeta(d.db, meta, error)) {
        meta.clear();
        return SaveState::Refused;
    }
    return SaveState::Readable;
}

bool WorldSave::Write(const SaveSnapshot& snapshot, std::string* error,
                      const std::function<void(std::size_t)>& afterChunk) {
    // Another program's file, or one of a newer format, is never written over.
    SaveMeta existing;
    std::string why;
    if (Inspect(snapshot.path, existing, &why) == SaveState::Refused) {
        if (error) *error = "the file is " + why + "; it is left as it is";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(snapshot.path).parent_path(), ec);
    Db d;
    if (sqlite3_open_v2(snapshot.path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Fail(d.db, error);
    sqlite3_busy_timeout(d.db, 2000);
    // A small page cache: a large save spills its pages into the log as it goes instead of
    // holding them all in memory until the commit.
    if (!Exec(d.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-512;"
                    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS chunks(x INTEGER NOT NULL, y INTEGER NOT NULL, z INTEGER NOT NULL,"
                    " data BLOB NOT NULL, PRIMARY KEY(x, y, z)) WITHOUT ROWID;",
              error))
        return false;
    if (!Exec(d.db, "BEGIN IMMEDIATE; DELETE FROM chunks; DELETE FROM meta;", error)) return false;
    Stmt ins, meta;
    if (sqlite3_prepare_v2(d.db, "INSERT INTO chunks(x, y, z, data) VALUES(?, ?, ?, ?)", -1, &ins.s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "INSERT INTO meta(key, value) VALUES(?, ?)", -1, &meta.s, nullptr) != SQLITE_OK)
        return Fail(d.db, error);
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    std::vector<std::uint8_t> packed(ZSTD_compressBound(RAW_CHUNK_MAX_SIZE));
    for (std::size_t i = 0; i < snapshot.chunks.size(); ++i) {
        const SavedChunk& c = snapshot.chunks[i];
        std::size_t n = ZSTD_compressCCtx(cctx.get(), packed.data(), packed.size(), c.raw.data(), c.raw.size(), ZSTD_LEVEL);
        if (ZSTD_isError(n)) {
            if (error) *error = ZSTD_getErrorName(n);
            return false;  // closing without COMMIT rolls the transaction back
        }
        sqlite3_reset(ins.s);
        sqlite3_bind_int(ins.s, 1, c.coord.x);
        sqlite3_bind_int(ins.s, 2, c.coord.y);
        sqlite3_bind_int(ins.s, 3, c.coord.z);
        sqlite3_bind_blob(ins.s, 4, packed.data(), static_cast<int>(n), SQLITE_TRANSIENT);
        if (sqlite3_step(ins.s) != SQLITE_DONE) return Fail(d.db, error);
        if (afterChunk) afterChunk(i);
    }
    auto m = snapshot.meta;
    m["formatVersion"] = std::to_string(FORMAT_VERSION);
    m["chunkCount"] = std::to_string(snapshot.chunks.size());
    for (auto& [k, v] : m) {
        sqlite3_reset(meta.s);
        sqlite3_bind_text(meta.s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(meta.s, 2, v.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(meta.s) != SQLITE_DONE) return Fail(d.db, error);
    }
    if (!Exec(d.db, "COMMIT;", error)) return false;
    // Fold the log into the main file so the save is one self-contained file again.
    Exec(d.db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr);
    return true;
}

bool WorldSave::Read(const std::string& path, std::vector<SavedChunk>& chunks, SaveMeta& meta, std::string* error) {
    chunks.clear();
    meta.clear();
    if (IsMissing(path)) {
        if (error) *error = "no such save";
        return false;
    }
    Db d;
    if (!OpenReadOnly(path, d, error) || !ReadMeta(d.db, meta, error)) return false;
    Stmt c;
    if (sqlite3_prepare_v2(d.db, "SELECT x, y, z, data FROM chunks ORDER BY y, z, x", -1, &c.s, nullptr) != SQLITE_OK)
        return Fail(d.db, error);
    std::vector<std::uint8_t> raw(RAW_CHUNK_MAX_SIZE);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(c.s)) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(c.s, 3);
        auto size = static_cast<std::size_t>(sqlite3_column_bytes(c.s, 3));
        ChunkCoord coord{sqlite3_column_int(c.s, 0), sqlite3_column_int(c.s, 1), sqlite3_column_int(c.s, 2)};
        // A frame that would unpack past the largest raw chunk is refused, not cut short.
        const unsigned long long unpacked = blob ? ZSTD_getFrameContentSize(blob, size) : ZSTD_CONTENTSIZE_ERROR;
        std::size_t n = unpacked == ZSTD_CONTENTSIZE_ERROR || unpacked > RAW_CHUNK_MAX_SIZE
                            ? ZSTD_CONTENTSIZE_ERROR
                            : ZSTD_decompress(raw.data(), raw.size(), blob, size);
        if (ZSTD_isError(n) || n == ZSTD_CONTENTSIZE_ERROR) {
            if (error)
                *error = "chunk (" + std::to_string(coord.x) + ", " + std::to_string(coord.y) + ", " +
                         std::to_string(coord.z) + ") of the save cannot be decompressed";
            chunks.clear();
            return false;
        }
        chunks.push_back({coord, std::vector<std::uint8_t>(raw.begin(), raw.begin() + static_cast<long>(n))});
    }
    if (rc != SQLITE_DONE) {
        chunks.clear();
        return Fail(d.db, error);
    }
    return true;
}

std::size_t WorldSave::StoredChunkBytes(const std::string& path, std::size_t* count) {
    Db d;
    if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    Stmt q;
    // SUM over no rows is NULL; COALESCE turns that into 0 for an empty save.
    if (sqlite3_prepare_v2(d.db, "SELECT COUNT(*), COALESCE(SUM(LENGTH(data)), 0) FROM chunks", -1, &q.s, nullptr) != SQLITE_OK)
        return 0;
    if (sqlite3_step(q.s) != SQLITE_ROW) return 0;
    if (count) *count = static_cast<std::size_t>(sqlite3_column_int64(q.s, 0));
    return static_cast<std::size_t>(sqlite3_column_int64(q.s, 1));
}

}  // namespace qs::voxel
