// The path helpers of the key file set (kdb_file_set.cpp), for the configuration functions.
#pragma once

// The directory part of path (the whole path when it has no "/"); the caller frees it.
char* getDirName(const char* path);
// 1 when dir is a directory with owner write and search permission, whoever the caller is;
// throws kdbFileSetError (kKeyPathNotWritable) otherwise.
int canWriteDir(const char* dir);
