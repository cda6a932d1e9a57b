#pragma once
// The program's version text: the banner shows it and every decompiled source carries it.

#define TEV_VERSION_TEXT "tevtool [16-bit] build git-b8cff53(master) r179"
