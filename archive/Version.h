#pragma once
// The version text that the banner and every decompiled source file show.

#define TEV_VERSION_TEXT "tevtool [16-bit] build git-b8cff53(master) r179"
