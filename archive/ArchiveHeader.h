#pragma once
// Whether a file is a binary archive, told by its first bytes rather than by its name: an
// archive dropped on the tool under any name is still an archive.

// True when the file pszPath can be read and starts as an archive does: the format word 4, the
// character size 16, then (unless the file ends there) the tag of a TABL or TKEY section. No
// source text starts so, since text holds no byte 0x04 or NUL in its first bytes.
bool hasArchiveHeader(const char* pszPath);
