#pragma once

// Storage faults for SQLite on a machine that cannot make them for real (a
// full disk needs a small file system of its own, a read-only folder a user
// other than root): a VFS over the system's own that answers as the system's
// does when the fault is there.

#include <sqlite3.h>

#include <cerrno>
#include <cstddef>

namespace testsupport {

// While an object lives, connections opened meanwhile meet its fault. The
// VFS under them stays registered for the rest of the process and passes
// everything through once no fault is set, so a connection that outlives the
// object (the learner database's shared one) goes on working.
class SQLiteFaults {
public:
    enum class Fault {
        None,
        // The disk is full: the shared-memory index of a database in
        // write-ahead mode cannot grow (SQLite says only "disk I/O error",
        // with the system's ENOSPC behind it) and no write fits.
        NoSpace,
        // Reads still work (the index was made before the disk filled up);
        // writes do not fit.
        NoSpaceForWrites,
        // The folder takes no new files: neither the write-ahead log nor a
        // rollback journal can be made beside the database.
        ReadOnlyFolder,
        // The file system is mounted read-only: every file of the database
        // opens for reading only, and one that is not there cannot be made
        // (the system's VFS reports the ENOENT of its read-only retry).
        ReadOnlyFileSystem,
        // The database file itself may not be written (its mode, or its
        // owner): it opens for reading only, while its folder still takes
        // the write-ahead log and the index beside it.
        ReadOnlyDatabaseFile,
        // The file system turned read-only under files already open (it was
        // remounted so): reads work, every write fails as the system's VFS
        // reports it, "disk I/O error" with EROFS behind it.
        ReadOnlyUnderOpenFiles,
        // The disk fails every write: "disk I/O error" with EIO behind it.
        WriteError,
    };

    explicit SQLiteFaults(Fault fault) {
        Shim& shim = Shim::instance();
        shim.fault = fault;
        shim.lastErrno = 0;
        sqlite3_vfs_register(&shim.vfs, 1);
    }

    ~SQLiteFaults() {
        Shim& shim = Shim::instance();
        shim.fault = Fault::None;
        shim.lastErrno = 0;
        sqlite3_vfs_register(shim.real, 1);
    }

    SQLiteFaults(const SQLiteFaults&) = delete;
    SQLiteFaults& operator=(const SQLiteFaults&) = delete;

    // While an object lives, a connection opened through the seam does not
    // sleep when it waits for another connection's lock (SQLite's busy
    // time-out sleeps through the VFS): the sleeps are only added up, so a
    // test reads how long it would have waited without waiting.
    class SimulatedSleeps {
    public:
        SimulatedSleeps() {
            Shim::instance().simulateSleeps = true;
            Shim::instance().sleptMicroseconds = 0;
        }
        ~SimulatedSleeps() { Shim::instance().simulateSleeps = false; }
        SimulatedSleeps(const SimulatedSleeps&) = delete;
        SimulatedSleeps& operator=(const SimulatedSleeps&) = delete;

        double seconds() const { return static_cast<double>(Shim::instance().sleptMicroseconds) / 1e6; }
    };

private:
    // The real file sits right behind the wrapper, in the room szOsFile asks for.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    struct Shim {
        static Shim& instance() {
            static Shim* shim = new Shim();
            return *shim;
        }

        Shim();

        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        Fault fault = Fault::None;
        int lastErrno = 0;
        bool simulateSleeps = false;
        long long sleptMicroseconds = 0;
    };

    static sqlite3_vfs* real() { return Shim::instance().real; }
    static Fault fault() { return Shim::instance().fault; }
    static int failWith(int code, int error) {
        Shim::instance().lastErrno = error;
        return code;
    }
    static sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* wrapper = reinterpret_cast<File*>(file);
        wrapper->base.pMethods = nullptr;
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        const bool journal = (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
        // What the system's VFS answers when it may not create the file.
        if (fault() == Fault::ReadOnlyFolder && journal) return failWith(SQLITE_READONLY_DIRECTORY, EACCES);
        if ((fault() == Fault::ReadOnlyFileSystem && (journal || (flags & SQLITE_OPEN_MAIN_DB))) ||
            (fault() == Fault::ReadOnlyDatabaseFile && (flags & SQLITE_OPEN_MAIN_DB))) {
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = real()->xOpen(real(), name, wrapper->real, flags, outFlags);
        if (rc == SQLITE_OK) {
            wrapper->base.pMethods = &Shim::instance().methods;
        } else {
            Shim::instance().lastErrno = errno;
        }
        return rc;
    }
};

inline SQLiteFaults::Shim::Shim() {
    real = sqlite3_vfs_find("unix");
    vfs.iVersion = 1;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "storage-faults";
    vfs.xOpen = &SQLiteFaults::open;
    vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return SQLiteFaults::real()->xDelete(SQLiteFaults::real(), name, sync); };
    vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return SQLiteFaults::real()->xAccess(SQLiteFaults::real(), name, flags, out);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return SQLiteFaults::real()->xFullPathname(SQLiteFaults::real(), name, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return SQLiteFaults::real()->xDlOpen(SQLiteFaults::real(), name); };
    vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { SQLiteFaults::real()->xDlError(SQLiteFaults::real(), size, out); };
    vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* name) {
        return SQLiteFaults::real()->xDlSym(SQLiteFaults::real(), handle, name);
    };
    vfs.xDlClose = [](sqlite3_vfs*, void* handle) { SQLiteFaults::real()->xDlClose(SQLiteFaults::real(), handle); };
    vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
        return SQLiteFaults::real()->xRandomness(SQLiteFaults::real(), size, out);
    };
    vfs.xSleep = [](sqlite3_vfs*, int micro) {
        Shim& shim = Shim::instance();
        if (!shim.simulateSleeps) return shim.real->xSleep(shim.real, micro);
        shim.sleptMicroseconds += micro;
        return micro;
    };
    vfs.xCurrentTime = [](sqlite3_vfs*, double* now) {
        return SQLiteFaults::real()->xCurrentTime(SQLiteFaults::real(), now);
    };
    // What SQLite records as the system error behind a failure: the injected
    // one while a fault is set.
    vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
        const Shim& shim = Shim::instance();
        return shim.fault != Fault::None && shim.lastErrno ? shim.lastErrno
                                                           : shim.real->xGetLastError(shim.real, size, out);
    };

    // Every call goes to the real file, but for the faults. Version 2: the
    // memory-mapped reads of version 3 would read round the wrapper.
    methods.iVersion = 2;
    methods.xClose = [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); };
    methods.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
        return inner(f)->pMethods->xRead(inner(f), out, amount, offset);
    };
    methods.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        switch (SQLiteFaults::fault()) {
        case Fault::NoSpace:
        case Fault::NoSpaceForWrites: return failWith(SQLITE_FULL, ENOSPC);
        case Fault::ReadOnlyUnderOpenFiles: return failWith(SQLITE_IOERR_WRITE, EROFS);
        case Fault::WriteError: return failWith(SQLITE_IOERR_WRITE, EIO);
        default: return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
        }
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); };
    methods.xSync = [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return inner(f)->pMethods->xFileSize(inner(f), size);
    };
    methods.xLock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); };
    methods.xUnlock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    };
    methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        // The system's VFS writes every new page of the index, so that a full
        // disk fails here and not as a fault in the mapping.
        if (SQLiteFaults::fault() == Fault::NoSpace) return failWith(SQLITE_IOERR_SHMSIZE, ENOSPC);
        return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
    };
    methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
    };
    methods.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int remove) { return inner(f)->pMethods->xShmUnmap(inner(f), remove); };
}

} // namespace testsupport
