#pragma once
// Where the key list and the mission list are looked for when the working folder has none:
// beside the input, the folder that holds the archive or source file, or the parent of a
// source folder. A game keeps its lists there, and a run started in another folder finds them.

#include "core/Types.h"

// The folder beside the input as a prefix for a file name: the input up to its last
// separator ("mods/" for "mods/AMERICAN.tev" and for the folder "mods/AMERICAN"); empty when
// that is the working folder.
void besideInputPrefix(const char* pszInput, char* pszPrefix, UInt32 nSize);

// Finds the list pszName (a default name such as "keys.txt") for the input pszInput: in the
// working folder when it is there, otherwise beside the input. True with its path in pszFound
// (nSize bytes) when found; *pbBeside tells whether it came from beside the input.
bool findListBeside(const char* pszName, const char* pszInput, char* pszFound, UInt32 nSize,
                    bool* pbBeside);
