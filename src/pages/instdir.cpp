#include "pages/instdir.h"

char InstallDirectoryScreen() { return '0'; }
bool DirectoryWritable(const PString&) { return false; }
