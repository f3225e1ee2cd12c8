// The install-directory page.
#pragma once
#include "platform/pstring.h"

char InstallDirectoryScreen();
bool DirectoryWritable(const PString& dir);
