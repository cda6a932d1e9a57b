#pragma once
// An output file replaced whole: it is written beside its target under a temporary name
// (the target's name with ".tevtmp" behind it), flushed to the device when it replaces a
// file, and moved over the target only when complete. An output that is not committed is removed again, so a failed
// run leaves every target as it was; an interrupt removes it too (platform/Interrupt.h),
// and a run ended by Cancel finishes every open output with FinishAll.

#include "core/FileWriter.h"
#include "core/Types.h"
#include "platform/Win32.h"

enum OutputFlags {
    OUTPUT_PLAIN = 0,
    // A target whose content differs from the new one, its "Decompiled:" line aside, is
    // first kept as NAME.bak (NAME.2.bak, ... when that exists), with a warning.
    OUTPUT_KEEP_BACKUP = 1,
    // Cancel moves what was written so far into place instead of removing it.
    OUTPUT_COMMIT_ON_CANCEL = 2,
    // With OUTPUT_KEEP_BACKUP: the target is a source that the run updates on purpose, so
    // the backup is said on a plain line, not as a warning.
    OUTPUT_UPDATES_TARGET = 4
};

class COutputFile {
public:
    COutputFile();
    // An output still open is discarded.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Starts the output pszName, taken behind the current directory as openFileHandle takes
    // it. A target that cannot be replaced (another handle holds it, no access) is refused
    // here already. 0, or the Win32 error code with nothing created.
    UInt32 Open(const char* pszName, int nFlags);
    // The writer of the temporary file; it names the output in its error print.
    CFileWriter& Writer() { return _writer; }
    bool IsOpen() const { return _hFile != nullptr; }
    // Flushes the file and moves it over the target. False, with the error printed and the
    // temporary file removed, when a write, the flush, the backup or the move failed.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    // The early end of a run (Cancel, memory exhausted): outputs opened with
    // OUTPUT_COMMIT_ON_CANCEL are committed, all others discarded.
    static void FinishAll();

private:
    bool keepBackup();
    void forget();

    HANDLE _hFile;                 // the temporary file, or null
    int _nFlags;                   // OutputFlags
    bool _bReplaces;               // the target existed when the output was opened
    int _iInterruptSlot;           // its entry for removal at an interrupt, or -1
    COutputFile* _pNext;           // next open output
    char _szName[MAX_PATH];        // the name as given, for messages
    char _szTarget[2 * MAX_PATH];  // the target's path
    char _szTemp[2 * MAX_PATH + 16];  // the temporary file's path
    CFileWriter _writer;           // writes the temporary file
};
